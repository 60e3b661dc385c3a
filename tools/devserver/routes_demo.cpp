// Controls of the demo itself, for scripts/demo: never part of an activity server's API.
#include <httplib.h>

#include "context.hpp"
#include "replies.hpp"
#include "routes.hpp"

namespace kest::devserver {

void addDemoRoutes(httplib::Server& server, ServerContext& context) {
    // The next answer to the API path named by the form field "path" (as "api/app/v1/sendRewards")
    // is lost after the request was handled.
    server.Post("/demo/lose-answer", [&context](const httplib::Request& req, httplib::Response& res) {
        const std::string path = req.get_param_value("path");
        if (path.rfind("api/app/v1/", 0) != 0) {
            sendEnvelope(res, 400, 400, "path must name an API path");
            return;
        }
        context.lostAnswers.loseNext(path.substr(std::string("api/app/v1/").size()));
        sendEnvelope(res, 200, 0, "ok");
    });
}

}  // namespace kest::devserver
