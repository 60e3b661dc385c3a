// The end of a mission: its end or abort, the token payout and the survey upload.
#include "context.hpp"
#include "replies.hpp"
#include "routes.hpp"
#include "secrets.hpp"
#include "session.hpp"
#include "token_amount.hpp"

#include <algorithm>

namespace kest::devserver {
namespace {

using nlohmann::json;

// Takes exactly "true" or "false"; "True" or "1" is refused with 400, so a mistyped value cannot
// pass as an unfinished mission.
bool parseCompleted(const httplib::Request& req) {
    std::string completed = requiredText(req, "completed", 8);
    if (completed == "true") return true;
    if (completed == "false") return false;
    throw HttpError(400, "欄位 completed 必須是 true 或 false");
}

// The fields are all read and checked before recordMissionEnd, so a refused request leaves no
// event behind.
void endMission(ServerContext& context, const httplib::Request& req, httplib::Response& res,
                const Session& session) {
    MissionEnd end;
    end.fbId = session.fbId;
    end.msnId = context.knownMsnId(req);
    // The activity is looked up from the mission and not taken from the request, so the counters
    // are raised in the activity the mission belongs to.
    end.actId = context.demo.activityOfMission(end.msnId);
    end.completed = parseCompleted(req);
    end.data = optionalText(req, "data", 65536);
    context.store.recordMissionEnd(end);
    // Read after the event is stored, so the number includes this end. Only completed ends count:
    // a third completion answers 3, while a mission never completed is absent from the map and
    // answers 0.
    auto counts = context.store.completionCounts(session.fbId);
    sendData(res, {{"msn_id", end.msnId}, {"mem_complete_times", counts[end.msnId]}});
}

void abortMission(ServerContext& context, const httplib::Request& req, httplib::Response& res,
                  const Session& session) {
    int msnId = context.knownMsnId(req);
    context.store.recordMissionAbort(session.fbId, context.demo.activityOfMission(msnId), msnId);
    sendEnvelope(res, 200, 0, "ok");
}

// Sends the same session value again with a new expiry; the value itself does not change.
void refreshSessionCookie(httplib::Response& res, const Session& session) {
    res.set_header("Set-Cookie", sessionSetCookie(session.value, std::chrono::system_clock::now()));
}

// A payout must be one of the mission's own "point" rewards, in base units.
bool isPointRewardOf(const json& mission, BaseUnits amount) {
    // The mission must have a "reward" member, because operator[] on a const json does not add a
    // missing one.
    for (const auto& reward : mission["reward"]) {
        if (reward.value("rwd_type", "") != "point") continue;
        // The demo data gives points in whole tokens, the request in base units. parseTokens
        // brings the reward to base units, so both are compared as exact integers. A reward whose
        // text cannot be parsed is passed over.
        auto points = parseTokens(reward.value("rwd_content", json::object()).value("point", ""));
        if (points && *points == amount) return true;
    }
    return false;
}

// The cookie is set before the first check that can throw, so it is already on the response when a
// refusal leaves this method. The amount, the mission's reward and the account are all checked
// before any token is sent.
void sendRewards(ServerContext& context, const httplib::Request& req, httplib::Response& res,
                 const Session& session) {
    // The client takes the cookie from every payout answer it can read, refusals included.
    refreshSessionCookie(res, session);
    Payout payout;
    payout.fbId = session.fbId;
    payout.msnId = context.knownMsnId(req);
    // The amount arrives as a whole number of base units. Zero parses but is refused along with
    // unreadable text.
    auto amount = parseBaseUnits(requiredText(req, "points", 64));
    if (!amount || *amount == 0) throw HttpError(400, "欄位 points 必須是正的整數基本單位");
    if (!isPointRewardOf(*context.demo.mission(payout.msnId), *amount))
        throw HttpError(400, "此任務沒有這個數量的代幣獎勵");
    payout.account = requiredWalletAddress(req, "account");
    payout.baseUnits = formatBaseUnits(*amount);
    // Payment comes before the record because the record needs the transaction id. If pay throws,
    // no payout is stored.
    payout.transactionId = context.chain.pay(context.chainOf(context.demo.activityOfMission(payout.msnId)),
                                             payout.account, payout.baseUnits);
    context.store.recordPayout(payout);
    sendData(res, {{"transaction_id", payout.transactionId}});
}

// The survey reply is read as {isSuccess, msg}; the envelope members ride along.
void sendSurveyReply(httplib::Response& res, int status, bool success, const std::string& message) {
    // On success retCode is 0, on refusal it repeats the HTTP status: an unknown survey gives
    // status 404, retCode 404 and isSuccess false. The message goes out twice, as response and as
    // msg.
    sendJson(res, status,
             {{"retCode", success ? 0 : status}, {"response", message}, {"isSuccess", success}, {"msg", message}});
}

// Also false for the discarded value that parse returns on bad JSON. With count 3, ["a","","c"]
// passes, while two texts or a number among them fail.
bool isArrayOfTexts(const json& value, std::size_t count) {
    return value.is_array() && value.size() == count &&
           std::all_of(value.begin(), value.end(), [](const json& item) { return item.is_string(); });
}

// Catches HttpError itself, so that refusals go out in the survey's own reply form. Other
// exceptions pass through to the caller.
void survey(ServerContext& context, const httplib::Request& req, httplib::Response& res, const Session& session) {
    refreshSessionCookie(res, session);
    try {
        std::string sheetId = requiredText(req, "sheetid", 256);
        auto questions = context.demo.surveyQuestionCount(sheetId);
        if (!questions) throw HttpError(404, "查無此問卷");
        std::string user = requiredText(req, "user", 64);
        // The name in the form must be the account of the session, so nobody can answer under
        // another member's id.
        if (user != session.fbId) throw HttpError(400, "填寫者與登入帳號不符");
        std::string answers = requiredText(req, "answers", 65536);
        if (!isArrayOfTexts(json::parse(answers, nullptr, false), static_cast<std::size_t>(*questions)))
            throw HttpError(400, "答案必須是 " + std::to_string(*questions) + " 個文字的 JSON 陣列");
        // Stores the text as it was received; the parsed JSON served only for the check.
        context.store.saveSurveyAnswers(session.fbId, sheetId, user, answers);
        sendSurveyReply(res, 200, true, "感謝您的填寫！");
    } catch (const HttpError& refusal) {
        sendSurveyReply(res, refusal.status, false, refusal.what());
    }
}

}  // namespace

void addMissionRoutes(httplib::Server& server, ServerContext& context) {
    server.Post(apiPath("endMsn"), withSession(context, [&context](auto& req, auto& res, auto& session) {
                    endMission(context, req, res, session);
                }));
    server.Post(apiPath("abortMsn"), withSession(context, [&context](auto& req, auto& res, auto& session) {
                    abortMission(context, req, res, session);
                }));
    server.Post(apiPath("sendRewards"), withSession(context, [&context](auto& req, auto& res, auto& session) {
                    sendRewards(context, req, res, session);
                }));
    server.Post(apiPath("survey"), withSession(context, [&context](auto& req, auto& res, auto& session) {
                    survey(context, req, res, session);
                }));
}

}  // namespace kest::devserver
