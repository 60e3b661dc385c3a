// The member's record in an activity: counters, level, stored member info, balance.
#include "context.hpp"
#include "replies.hpp"
#include "routes.hpp"
#include "token_amount.hpp"

namespace kest::devserver {
namespace {

using nlohmann::json;

// Sets the fixed names to 0 first and then lays the stored values over them, so the order of the
// two loops matters. With gold 3 and a tag "extra" 1 stored, the result has gold 3, extra 1 and 0
// for the others.
json tagsOf(const std::map<std::string, int>& stored) {
    json tags = json::object();
    // The client's record names these counters; they are always present, 0 until raised.
    for (const char* name : {"_enter_activity", "_finish_mission", "gold", "silver", "diamond", "tag1", "tag2",
                             "tag3", "tag4", "tag5"})
        tags[name] = 0;
    for (const auto& [name, value] : stored) tags[name] = value;
    return tags;
}

// The id is put together from both numbers: level 2 of activity 7 gets 702. Ids stay distinct
// between activities as long as levels stay below 100.
json levelRecord(const Level& level, int actId) {
    return {{"id", actId * 100 + level.level},
            {"act_id", actId},
            {"name", level.name},
            {"condition", "gold >= " + std::to_string(level.gold)},
            {"level", level.level},
            {"effect", ""}};
}

void memberActivityInfo(ServerContext& context, const httplib::Request& req, httplib::Response& res,
                        const Session& session) {
    int actId = context.knownActId(req);
    auto stored = context.store.tags(session.fbId, actId);
    // A member without a stored gold counter counts as having 0. The level is worked out from gold
    // on each request and is not stored.
    int gold = stored.contains("gold") ? stored["gold"] : 0;
    sendData(res, {{"mbrInfo", context.store.memberInfo(session.fbId, actId)},
                   {"tags", tagsOf(stored)},
                   {"level", levelRecord(context.demo.levelForGold(gold), actId)}});
}

void increaseTag(ServerContext& context, const httplib::Request& req, httplib::Response& res,
                 const Session& session) {
    int actId = context.knownActId(req);
    std::string tag = requiredText(req, "tag", 64);
    // Names with a leading underscore are counters the server keeps itself, such as
    // "_finish_mission", so clients may not raise them here.
    if (tag.starts_with('_')) throw HttpError(400, "系統計數不可直接增加");
    context.store.increaseTag(session.fbId, actId, tag);
    sendEnvelope(res, 200, 0, "ok");
}

void addMemberInfo(ServerContext& context, const httplib::Request& req, httplib::Response& res,
                   const Session& session) {
    int actId = context.knownActId(req);
    // An empty text is accepted and replaces what was stored. For anything else, parse is told not
    // to throw and yields a discarded value on bad JSON, which is no object; broken JSON, arrays
    // and bare numbers thus all end in the same 400.
    std::string mbrInfo = optionalText(req, "mbrInfo", 16384);
    // The text goes back to the client, which reads it as a member record; keep garbage out.
    if (!mbrInfo.empty() && !json::parse(mbrInfo, nullptr, false).is_object())
        throw HttpError(400, "mbrInfo 必須是 JSON 物件");
    context.store.saveMemberInfo(session.fbId, actId, mbrInfo);
    sendEnvelope(res, 200, 0, "ok");
}

// Takes no session: the balance belongs to the wallet address in the request, not to the member,
// although the route still requires a login.
void balance(ServerContext& context, const httplib::Request& req, httplib::Response& res) {
    std::string account = requiredWalletAddress(req, "account");
    // The member screen names the activity, the redeem screen does not; the balance is the
    // wallet's on the activity's chain, or on the demo's chain.
    std::string chain = req.has_param("act_id") ? context.chainOf(context.knownActId(req)) : context.options.chainUrl;
    // The chain reports the balance as text in base units. If it cannot be read as BaseUnits, the
    // request fails with 502 instead of showing a wrong amount.
    auto wei = parseBaseUnits(context.chain.balanceWei(chain, account));
    if (!wei) throw HttpError(502, "區塊鏈回報的餘額過大");
    sendData(res, {{"balance", formatTokens(*wei)}});
}

}  // namespace

// The handlers refer to the context, which must outlive the server. withSession wraps each one and
// passes it the member's session.
void addMemberRoutes(httplib::Server& server, ServerContext& context) {
    server.Get(apiPath("getMemActInfo"), withSession(context, [&context](auto& req, auto& res, auto& session) {
                   memberActivityInfo(context, req, res, session);
               }));
    server.Post(apiPath("increaseTag"), withSession(context, [&context](auto& req, auto& res, auto& session) {
                    increaseTag(context, req, res, session);
                }));
    server.Post(apiPath("addMemberInfoInActivity"),
                withSession(context, [&context](auto& req, auto& res, auto& session) {
                    addMemberInfo(context, req, res, session);
                }));
    server.Get(apiPath("getBalance"),
               withSession(context, [&context](auto& req, auto& res, auto&) { balance(context, req, res); }));
}

}  // namespace kest::devserver
