/*
 * Holds what the route files share: placeholder filling, the choice of chain address, id lookups
 * that answer 404, and the session check wrapped around handlers.
 */
#include "context.hpp"
#include "replies.hpp"
#include "routes.hpp"
#include "secrets.hpp"
#include "session.hpp"

namespace kest::devserver {

// Wraps the text as a JSON string so that it passes through the same renderRecord() as the demo
// records.
std::string ServerContext::withBase(std::string text) const {
    return renderRecord(nlohmann::json(std::move(text)), renderContext()).get<std::string>();
}

// An activity's own act_point_server wins; an unknown activity, or a missing or empty entry, falls
// back to the configured chain address.
std::string ServerContext::chainOf(int actId) const {
    const nlohmann::json* activity = demo.activity(actId);
    std::string server = activity ? activity->value("act_point_server", "") : "";
    return server.empty() ? options.chainUrl : withBase(server);
}

int ServerContext::knownActId(const httplib::Request& req) const {
    int actId = requiredId(req, "act_id");
    if (!demo.activity(actId)) throw HttpError(404, "查無此活動");
    return actId;
}

int ServerContext::knownMsnId(const httplib::Request& req) const {
    int msnId = requiredId(req, "msn_id");
    if (!demo.mission(msnId)) throw HttpError(404, "查無此任務");
    return msnId;
}

// The server matches this as a regular expression: {1,2} repeats the leading slash, and `name`
// becomes part of the pattern.
std::string apiPath(const std::string& name) { return "/{1,2}api/app/v1/" + name; }

std::function<void(const httplib::Request&, httplib::Response&)> withSession(ServerContext& context,
                                                                             SessionHandler handler) {
    return [&context, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        // The client names the header COOKIE; header names compare without case.
        std::size_t count = req.get_header_value_count("Cookie");
        // Tries each Cookie header in turn, so a stale session in one does not hide a valid one in
        // the next.
        for (std::size_t i = 0; i < count; ++i) {
            auto value = sessionValueFromCookieHeader(req.get_header_value("Cookie", i));
            if (!value) continue;
            if (auto fbId = context.store.sessionMember(sha256Hex(*value))) {
                handler(req, res, Session{*fbId, *value});
                return;
            }
        }
        sendEnvelope(res, 401, 401, count == 0 ? "尚未登入，請先登入" : "登入已失效，請重新登入");
    };
}

}  // namespace kest::devserver
