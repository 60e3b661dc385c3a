// Stand-in for a trigger's tag server: GET <content>/?tag=<scanned text> answers
// the member behind the tag. Always HTTP 200, since the client re-sends on any
// error status without end; a refusal is isSuccess false.
#include "context.hpp"
#include "replies.hpp"
#include "routes.hpp"

namespace kest::devserver {
namespace {

void lookUpTag(const ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    std::string tag = req.get_param_value("tag");
    const nlohmann::json* member = tag.empty() ? nullptr : context.demo.tagMember(tag);
    nlohmann::json answer = {{"actId", 0}, {"msnId", 0}, {"isSuccess", member != nullptr}};
    if (member) {
        answer["msg"] = "ok";
        answer["data"] = {{"username", member->value("username", "")},
                          {"cellphone", member->value("cellphone", "")},
                          {"group", member->value("group", "")}};
    } else {
        answer["msg"] = tag.empty() ? "缺少標籤" : "查無此標籤";
        answer["data"] = {{"username", ""}, {"cellphone", ""}, {"group", ""}};
    }
    sendJson(res, 200, answer);
}

}  // namespace

void addTagServerRoutes(httplib::Server& server, ServerContext& context) {
    server.Get("/tag/?", [&context](const httplib::Request& req, httplib::Response& res) {
        lookUpTag(context, req, res);
    });
}

}  // namespace kest::devserver
