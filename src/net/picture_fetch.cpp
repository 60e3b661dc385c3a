/*
 * Downloads a picture in a coroutine and hands the received bytes on for decoding, giving null on
 * either failure.
 */
#include "net/picture_fetch.hpp"

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "engine/picture_decoding.hpp"
#include "net/endpoints.hpp"

namespace kest::net {

engine::Task<engine::PicturePtr> fetchPicture(std::string url, std::string what) {
    auto answer = co_await engine::http(pictureGet(url));
    if (!answer.error.empty()) {
        logLine("www error " + answer.error);
        co_return nullptr;
    }
    auto decoded = co_await engine::decodeDownloaded(std::move(answer.body));
    // A null picture is logged here and still returned below, so callers must test the result.
    if (!decoded.picture) logError(what + " " + url + " is no picture (" + decoded.error + "); the background stays");
    co_return decoded.picture;
}

}  // namespace kest::net
