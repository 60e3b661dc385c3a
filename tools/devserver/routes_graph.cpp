// Graph API stand-in for the client's Facebook layer: device login, the profile
// query and photo posts. Its errors use the Graph error form, not the envelope.
#include "context.hpp"
#include "replies.hpp"
#include "routes.hpp"
#include "secrets.hpp"

#include <algorithm>

namespace kest::devserver {
namespace {

using nlohmann::json;

// The version segment is optional, so "/graph/me" and "/graph/v3.2/me" reach the same handler. Its
// group is non-capturing on purpose: a capturing one would shift req.matches, whose entries 1 and
// 2 showPhoto reads as the photo id and the "/picture" suffix.
constexpr const char* versioned = "/graph(?:/v[0-9]+\\.[0-9]+)?";

// A subcode of 0 stands for none and leaves error_subcode out of the answer.
void sendGraphError(httplib::Response& res, int status, std::string_view message, int code, int subcode = 0) {
    json error = {{"message", message}, {"type", "OAuthException"}, {"code", code}};
    if (subcode != 0) error["error_subcode"] = subcode;
    sendJson(res, status, {{"error", error}});
}

// First step of the login: the device gets two codes, one to poll with and one for the user to
// type at verification_uri. The login goes on in confirmationPage, which marks the user code as
// confirmed, and ends in pollDeviceLogin, which hands out the access token.
void startDeviceLogin(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    // "APPID|CLIENTTOKEN" or a bare app id; the stand-in accepts any application.
    if (req.get_param_value("access_token").empty()) {
        sendGraphError(res, 400, "An access token is required to request this resource.", 104);
        return;
    }
    auto device = context.graph.start();
    sendJson(res, 200,
             {{"code", device.code},
              {"user_code", device.userCode},
              {"verification_uri", context.base + "/graph/device"},
              {"expires_in", GraphDevices::codeLifetime.count()},
              {"interval", 1}});
}

// Until the user has confirmed, each poll gets an HTTP 400, so a waiting client must read the
// error body rather than the status. Pending and expired share code 31 and differ only in their
// subcode: 1349174 means keep polling, 1349152 means start over. A code that was never issued gets
// code 100 without a subcode.
void pollDeviceLogin(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    using State = GraphDevices::PollState;
    auto poll = context.graph.poll(req.get_param_value("code"));
    switch (poll.state) {
    case State::confirmed:
        sendJson(res, 200, {{"access_token", poll.accessToken}, {"expires_in", GraphDevices::tokenLifetime.count()}});
        return;
    case State::pending:
        sendGraphError(res, 400, "This request requires the user to take a pending action", 31, 1349174);
        return;
    case State::expired: sendGraphError(res, 400, "The code you entered has expired.", 31, 1349152); return;
    case State::unknown: sendGraphError(res, 400, "Invalid parameter: code", 100); return;
    }
}

// Title and body are inserted without escaping, so both must be finished HTML. The callers pass
// fixed texts; request values such as the user code must not be put in here as they are.
std::string page(std::string_view title, std::string_view body) {
    return "<!DOCTYPE html><html lang=\"zh-Hant\"><head><meta charset=\"utf-8\"><title>" + std::string(title) +
           "</title></head><body><h1>" + std::string(title) + "</h1>" + std::string(body) + "</body></html>";
}

// Serves both steps of the page at one address. The form has no action, so submitting it asks for
// the same URL again, now with user_code in the query, and that second GET confirms the login.
void confirmationPage(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    std::string userCode = req.get_param_value("user_code");
    // A missing parameter also reads as an empty string, so a first visit and an empty submission
    // both show the form.
    if (userCode.empty()) {
        res.set_content(page("裝置登入", "<form method=\"get\"><label>請輸入裝置上顯示的代碼 "
                                         "<input name=\"user_code\" autofocus></label> <button>確認</button></form>"),
                        "text/html; charset=utf-8");
    } else if (context.graph.confirm(userCode)) {
        res.set_content(page("裝置已登入", "<p>請回到應用程式繼續。</p>"), "text/html; charset=utf-8");
    } else {
        res.status = 404;
        res.set_content(page("代碼無效", "<p>代碼不存在或已過期，請在裝置上重新登入。</p>"),
                        "text/html; charset=utf-8");
    }
}

// The token from "Authorization: Bearer <token>" or the access_token parameter.
std::string accessTokenOf(const httplib::Request& req) {
    // The header wins over the parameter. "Bearer abc" gives "abc", since the scheme text includes
    // its trailing space; a header with another scheme is ignored and the parameter is used
    // instead. The comparison is case-sensitive.
    std::string authorization = req.get_header_value("Authorization");
    for (std::string_view scheme : {"Bearer ", "OAuth "})
        if (authorization.starts_with(scheme)) return authorization.substr(scheme.size());
    return req.get_param_value("access_token");
}

// On false the error answer has already been written, so the caller must return without touching
// the response.
bool requireToken(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    if (context.graph.isValidToken(accessTokenOf(req))) return true;
    sendGraphError(res, 400, "Invalid OAuth access token.", 190);
    return false;
}

void profile(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    if (!requireToken(context, req, res)) return;
    const Options& options = context.options;
    // Without the parameter the answer holds id and name. A parameter that is present but empty
    // selects nothing, and only the id added at the end remains.
    std::string fields = req.has_param("fields") ? req.get_param_value("fields") : "id,name";
    json me = json::object();
    // Splits at commas. For "id,name" (7 characters) the first round takes 0 to 2, the second
    // finds no comma, is capped at 7 and takes "name"; start then becomes 8 and the loop ends.
    // Empty and unknown names match no branch and are skipped.
    for (std::size_t start = 0; start <= fields.size();) {
        auto comma = std::min(fields.find(',', start), fields.size());
        std::string field = fields.substr(start, comma - start);
        start = comma + 1;
        if (field == "id") me["id"] = options.fbId;
        else if (field == "name") me["name"] = options.fbName;
        else if (field == "email" && !options.fbEmail.empty()) me["email"] = options.fbEmail;
        else if (field == "picture")
            me["picture"] = {{"data",
                              {{"height", 50},
                               {"width", 50},
                               {"is_silhouette", false},
                               {"url", context.base + "/pictures/avatar.png"}}}};
    }
    if (!me.contains("id")) me["id"] = options.fbId;  // Graph always names the object
    sendJson(res, 200, me);
}

void postPhoto(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    if (!requireToken(context, req, res)) return;
    // The configured answer is given before the upload is looked at, so refuse and cancel answer
    // the same way whatever was sent. Only accept goes on to the checks below.
    switch (context.options.photoAnswer) {
    case PhotoAnswer::refuse:
        // What the real Graph API has answered apps posting for a user since 2018.
        sendGraphError(res, 403,
                       "(#200) This endpoint is deprecated since the required permission publish_actions is "
                       "deprecated",
                       200);
        return;
    case PhotoAnswer::cancel: sendGraphError(res, 400, "User canceled the Dialog flow", 4201); return;
    case PhotoAnswer::accept: break;
    }
    if (!req.has_file("source")) {
        sendGraphError(res, 400, "(#324) Requires upload file", 324);
        return;
    }
    GraphPhoto photo;
    // The type is worked out from the bytes, not from what the upload claims, and an empty result
    // means they are no picture this server accepts. showPhoto later sends the picture with this
    // type.
    photo.bytes = req.get_file_value("source").content;
    photo.contentType = GraphPhotos::pictureType(photo.bytes);
    if (photo.contentType.empty()) {
        sendGraphError(res, 400, "(#324) Missing or invalid image file", 324);
        return;
    }
    // The texts are read as parts of the multipart form; a part that was not sent leaves its text
    // empty.
    photo.name = req.get_file_value("name").content;
    photo.caption = req.get_file_value("caption").content;
    photo.description = req.get_file_value("description").content;
    // Kept, not published: the ids only have the shape of real ones.
    GraphPhoto kept = context.photos.keep(std::move(photo), context.options.fbId);
    sendJson(res, 200, {{"id", kept.id}, {"post_id", kept.postId}});
}

// What was posted, for tests and the curious: the texts and the picture.
void showPhoto(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    if (!requireToken(context, req, res)) return;
    auto photo = context.photos.find(req.matches[1]);
    if (!photo) {
        sendGraphError(res, 404, "Unsupported get request.", 100);
        return;
    }
    // The second group is optional and has length 0 when it did not match: "/graph/123/picture"
    // sends the picture itself, "/graph/123" the JSON description.
    if (req.matches[2].length() > 0) {
        res.set_content(photo->bytes, photo->contentType);
        return;
    }
    sendJson(res, 200,
             {{"id", photo->id},
              {"post_id", photo->postId},
              {"name", photo->name},
              {"caption", photo->caption},
              {"description", photo->description},
              {"content_type", photo->contentType},
              {"bytes", photo->bytes.size()}});
}

}  // namespace

// The handlers keep a reference to the context, which must therefore outlive the server.
void addGraphRoutes(httplib::Server& server, ServerContext& context) {
    const std::string prefix = versioned;
    server.Post(prefix + "/device/login", [&context](const httplib::Request& req, httplib::Response& res) {
        startDeviceLogin(context, req, res);
    });
    server.Post(prefix + "/device/login_status", [&context](const httplib::Request& req, httplib::Response& res) {
        pollDeviceLogin(context, req, res);
    });
    // Registered without the version prefix because startDeviceLogin gives out exactly this
    // address.
    server.Get("/graph/device", [&context](const httplib::Request& req, httplib::Response& res) {
        confirmationPage(context, req, res);
    });
    server.Get(prefix + "/me", [&context](const httplib::Request& req, httplib::Response& res) {
        profile(context, req, res);
    });
    server.Post(prefix + "/me/photos", [&context](const httplib::Request& req, httplib::Response& res) {
        postPhoto(context, req, res);
    });
    // Digits only, so this pattern cannot take requests meant for "/me" or "/device".
    server.Get(prefix + "/([0-9]+)(/picture)?", [&context](const httplib::Request& req, httplib::Response& res) {
        showPhoto(context, req, res);
    });
}

}  // namespace kest::devserver
