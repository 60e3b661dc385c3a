// Sign-in and the version check.
#include "context.hpp"
#include "replies.hpp"
#include "routes.hpp"
#include "secrets.hpp"
#include "session.hpp"

namespace kest::devserver {
namespace {

// Creates or updates the member from the form fields and signs them in with a fresh session. The
// fields are all read before the first save, so one that is too long or not UTF-8 throws with
// nothing stored.
void fbLogin(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    Member member;
    member.fbId = optionalText(req, "fb_id", 64);
    if (member.fbId.empty()) {
        // HTTP 200 on purpose: the client shows `response` only for an answer it can read.
        sendEnvelope(res, 200, 1, "缺少 Facebook 帳號資料");
        return;
    }
    member.osId = optionalText(req, "os_id", 64);
    member.name = optionalText(req, "name", 256);
    member.email = optionalText(req, "email", 256);
    member.photo = optionalText(req, "photo");
    context.store.saveMember(member);

    // The plain value goes out in the cookie while the store is given its SHA-256. withSession()
    // hashes the cookie it receives in the same way to find the member, so both sides must keep
    // using the same hash.
    std::string session = newSessionValue();
    context.store.saveSession(sha256Hex(session), member.fbId);
    res.set_header("Set-Cookie", sessionSetCookie(session, std::chrono::system_clock::now()));
    sendEnvelope(res, 200, 0, "ok");
}

}  // namespace

// The handlers hold `context` by reference, so it must outlive the server. fbLogin is registered
// without withSession(), since it is the call that creates the session.
void addAccountRoutes(httplib::Server& server, ServerContext& context) {
    server.Post(apiPath("fbLogin"), [&context](const httplib::Request& req, httplib::Response& res) {
        fbLogin(context, req, res);
    });
    server.Get(apiPath("checkAppVersion"), withSession(context, [&context](auto&, auto& res, auto&) {
                   const Options& options = context.options;
                   sendData(res, {{"version", options.appVersion},
                                  {"force_update", options.forceUpdate},
                                  {"android_link", context.withBase(options.androidLink)},
                                  {"ios_link", context.withBase(options.iosLink)}});
               }));
}

}  // namespace kest::devserver
