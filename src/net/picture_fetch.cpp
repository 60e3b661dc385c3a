#include "net/picture_fetch.hpp"

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "net/endpoints.hpp"

namespace kest::net {

engine::Task<engine::PicturePtr> fetchPicture(std::string url, std::string what) {
    auto answer = co_await engine::http(plainGet(url));
    if (!answer.error.empty()) {
        logLine("www error " + answer.error);
        co_return nullptr;
    }
    auto picture = engine::decodePicture(answer.body);
    if (!picture) logError(what + " " + url + " is no picture; the background stays");
    co_return picture;
}

}  // namespace kest::net
