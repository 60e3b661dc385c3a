/*
 * Hands out a mission's rewards when the result screen opens, and reports what became of the
 * writes this takes. Start decides whether the visit earns rewards, passes each reward to
 * handleReward and records the mission's end last. Writes go through post into the outbox; a task
 * per recorded write then awaits settledReply, which feeds the outcome into flags that
 * showSendStatus turns into text. An answered mission end leads on to the member query, while a
 * settled abort reopens the mission.
 */
#include "reward/screen_change.hpp"

#include <vector>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "helpers/scene_parts.hpp"
#include "net/cookie.hpp"
#include "net/pref_keys.hpp"
#include "net/record_reader.hpp"
#include "platform/prefs.hpp"
#include "platform/system.hpp"
#include "reward/wallet.hpp"

namespace kest::reward {

using engine::Task;
using flow::GameManager;
using helpers::setText;

namespace {

constexpr const char* kMoreInfo = "更多資訊";
constexpr const char* kLinkNotOpened = "無法開啟這個連結，請稍後再試";

// Only web pages go to the system browser: an address from the server could otherwise name
// a local file or start a handler of another scheme.
bool isWebAddress(const std::string& url) {
    auto startsWithNoCase = [&url](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    // Refuses control characters such as line breaks anywhere in the address. Reading the bytes as
    // unsigned keeps those of UTF-8 text from counting as negative and so as below 0x20.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

}  // namespace

void ScreenChange::Start() {
    GameManager& gm = GameManager::Instance(world());
    // Read before the mission's end is posted, because that may raise the level; 0 when no member
    // record is loaded.
    orgLevel = gm.svrMbrInfo ? gm.svrMbrInfo->data.level.level : 0;
    const net::mission msn = gm.msnInfo.value_or(net::mission{});

    const bool playedOnce = msn.mem_complete_times >= 1 && msn.msn_exe_times == net::ReplayKind::Once;
    if (gm.selectMsnId == gm.firstMsnId || playedOnce)
        if (auto* again = againButton.get()) again->setActive(false);

    // Results of an earlier visit that the server has not confirmed yet: paying or ending the
    // mission again could count it twice, so this visit sends nothing.
    earlierUnsettled_ = net::Requests::Instance(world()).unsettled(net::missionGroup(gm.selectMsnId));
    // The query above has to run before the first post of this visit: post files its writes under
    // the same mission group, so they would look like unsettled results of an earlier one.
    if (earlierUnsettled_) {
        logLine("result screen: earlier results of mission " + std::to_string(gm.selectMsnId) +
                " are not confirmed yet; this visit sends no reward and does not end the mission");
        showSendStatus();
    }
    // A mission completed twice pays again only if its kind is AgainWithReward; one not completed
    // before pays whatever its kind. Unsettled earlier results rule out both.
    const bool rewarding = !earlierUnsettled_ && (msn.mem_complete_times == 0 || msn.msn_exe_times == net::ReplayKind::AgainWithReward);
    // Runs for unrewarded visits too, since links and texts are shown regardless; handleReward
    // holds back what must not be repeated.
    for (const net::missionReward& reward : msn.reward) handleReward(reward, rewarding);
    // Without rewards the mission is not ended again and no level change is shown. Recorded
    // last, the end leaves after the rewards.
    if (!rewarding) return;
    net::Form end;
    end.add("msn_id", gm.selectMsnId).add("completed", "true").add("data", gm.msnAnswer);
    if (auto id = post(net::Endpoint::EndMsn, std::move(end))) object().start(WebMsnEnd(*id));
}

// The kinds are guarded differently: payouts and medals need a rewarding visit, links and texts
// need nothing, and Save is held back only by unsettled earlier results, so a repeat visit without
// rewards still sends the member record. A kind that matches no branch leaves just the log line.
void ScreenChange::handleReward(const net::missionReward& reward, bool rewarding) {
    GameManager& gm = GameManager::Instance(world());
    const net::Kind<net::RewardKind>& type = reward.rwd_type;
    const net::rewardKeeperContent& content = reward.rwd_content;
    logLine("reward start: " + type.text());
    if (type == net::RewardKind::Url) {
        setText(moreInfo, kMoreInfo);
        urlAddress = content.url;
    } else if (type == net::RewardKind::Text) {
        object().start(Typing(content.content));
    } else if (type == net::RewardKind::ThirdPartyApi) {
        logLine("3rdPartyApi not supported");
    } else if (type == net::RewardKind::Point) {
        if (rewarding) startPayout(content.point);
    } else if (type == net::RewardKind::Medal) {
        if (!rewarding) return;
        net::Form medal;
        medal.add("act_id", gm.selectActId).add("tag", content.name);
        if (auto id = post(net::Endpoint::IncreaseTag, std::move(medal))) object().start(WebSave(*id));
    } else if (type == net::RewardKind::Save) {
        if (earlierUnsettled_) return;
        const std::string member = world().services().prefs->get(net::prefkey::mbrInfo);
        logLine("save mbrInfo: " + member);
        net::Form save;
        save.add("act_id", gm.selectActId).add("mbrInfo", member);
        if (auto id = post(net::Endpoint::AddMemberInfoInActivity, std::move(save))) object().start(WebSave(*id));
    }
}

// An early return drops this payout alone; the loop in Start goes on with the next reward. The
// server is sent base units while the screen shows tokens: "2.5" is posted as
// "2500000000000000000.0".
void ScreenChange::startPayout(const std::string& point) {
    auto amount = readPointAmount(point);
    if (!amount) {
        logError("reward point \"" + point + "\" is not a decimal number; this payout is not sent, the other rewards go on");
        setText(SumPoint, "獎勵點數「" + point + "」有誤，無法發送 ZEL");
        return;
    }
    const std::string address = walletAddress(world());
    if (address.empty()) {
        logError("the stored preferences give no wallet address; the payout is not sent, the other rewards go on");
        return;
    }
    logLine("wallet address: " + address);
    net::Form payout;
    payout.add("msn_id", GameManager::Instance(world()).selectMsnId).add("points", amount->baseUnits).add("account", address);
    logLine("points: " + amount->baseUnits);
    auto id = post(net::Endpoint::SendRewards, std::move(payout));
    if (!id) {
        setText(SumPoint, "無法發送 " + point + "ZEL：結果無法儲存在手機上");
        return;
    }
    // Shown before the task starts, so that it cannot overwrite the result WebSendReward puts in
    // the same place.
    setText(SumPoint, "發送 " + point + "ZEL 中...");
    object().start(WebSendReward(*id, *amount));
}

// The mission group given here is what a later visit's unsettled check looks for. Callers start
// their waiting task only with an id, as without one there is no write to wait for.
std::optional<net::WriteId> ScreenChange::post(net::Endpoint endpoint, net::Form form) {
    GameManager& gm = GameManager::Instance(world());
    auto posted = net::Requests::Instance(world()).post(
        {.domain = gm.domain, .endpoint = endpoint, .form = std::move(form), .group = net::missionGroup(gm.selectMsnId)});
    if (posted) return posted.id;
    notRecorded_ = true;
    showSendStatus();
    return std::nullopt;
}

Task<net::Reply> ScreenChange::settledReply(net::WriteId id) {
    net::Reply reply = co_await net::Requests::Instance(world()).settled(id);
    noteOutcome(reply.outcome);
    co_return reply;
}

void ScreenChange::noteOutcome(net::Outcome outcome) {
    // The flags are only ever raised: several writes settle independently, and a later success
    // must not wipe out an earlier unknown or refused result.
    resultUnknown_ |= outcome == net::Outcome::Unknown;
    resultRefused_ |= outcome == net::Outcome::Refused;
    showSendStatus();
}

// Rebuilds the whole text from the flags, so the order in which writes settle does not matter.
// With no flag set the text becomes empty.
void ScreenChange::showSendStatus() {
    std::vector<std::string> lines;
    if (earlierUnsettled_) lines.push_back("結果確認中：上次的結果尚未確認，這次不會重複發送獎勵");
    if (notRecorded_) lines.push_back("手機儲存空間不足，部分結果無法保存，沒有送出");
    if (resultRefused_) lines.push_back("伺服器拒絕了部分結果");
    if (resultUnknown_) lines.push_back("連線中斷，部分結果不明：伺服器可能已收到，不會自動重送（請到會員頁查看）");
    std::string text;
    for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
    setText(sendStatus, text);
}

Task<> ScreenChange::WebSendReward(net::WriteId id, PointAmount amount) {
    net::Reply reply = co_await settledReply(id);
    const platform::HttpResponse& answer = reply.response;
    if (!answer.error.empty()) logLine("www error " + answer.error);
    if (reply.outcome == net::Outcome::Unknown) {
        setText(SumPoint, "發送 " + amount.tokens + "ZEL 的結果不明");
    } else if (reply.outcome == net::Outcome::Refused) {
        setText(SumPoint, "伺服器拒絕發送 " + amount.tokens + "ZEL");
    }
    // The body is read whatever the outcome, but only an Answered reply may replace the text set
    // above. A readable record also leads to GetSessionId at the end, even for a refused write.
    auto record = net::readRecord<net::PointReturn>(answer.body);
    if (!record) co_return;  // nothing to read: the text stays
    if (reply.outcome == net::Outcome::Answered) {
        // Answered means that the server replied, not that it paid; only retCode 0 counts as a
        // payout.
        if (record->retCode == 0) {
            logLine("trx id: " + record->data.transaction_id);
            setText(SumPoint, "您獲得 " + amount.tokens + " ZEL");
        } else {
            logLine("sendRewards: retCode " + std::to_string(record->retCode) + " " + record->response);
            setText(SumPoint, "未能發送 " + amount.tokens + "ZEL：" + record->response);
        }
    }
    net::GetSessionId(answer.headers, *world().services().prefs);
}

Task<> ScreenChange::WebSave(net::WriteId id) {
    net::Reply reply = co_await settledReply(id);
    logLine(reply.response.body);
    if (!reply.response.error.empty()) logLine("www error " + reply.response.error);
}

// Goes on to the member query only when the server has answered. After a refused or unknown end
// the task stops, and the status text set through settledReply remains.
Task<> ScreenChange::WebMsnEnd(net::WriteId id) {
    net::Reply reply = co_await settledReply(id);
    logLine(reply.response.body);
    if (reply.outcome != net::Outcome::Answered) {
        if (!reply.response.error.empty()) logLine("www error " + reply.response.error);
        co_return;
    }
    object().start(WebQueryMemberInfo());
}

// Waits for the abort to settle before the mission is opened again, then opens it whatever the
// outcome, so a refusal does not hold the player on this screen.
Task<> ScreenChange::WebMsnAbort(net::WriteId id) {
    GameManager& gm = GameManager::Instance(world());
    net::Reply reply = co_await settledReply(id);
    logLine(reply.response.body);
    if (!reply.response.error.empty()) logLine("www error " + reply.response.error);
    logLine("select mission scene " + std::to_string(gm.selectMsnId));
    gm.SelectMission(gm.selectMsnId);
    co_await engine::nextFrame();
}

Task<> ScreenChange::Typing(std::string mystring) {
    setText(Content, mystring);
    co_return;
}

// An empty address means that no link reward was given and ends quietly. A rejected address and a
// browser that does not start show the same message; only the log tells them apart.
void ScreenChange::GotoURL() {
    logLine("url: " + urlAddress);
    if (urlAddress.empty()) return;
    if (!isWebAddress(urlAddress)) {
        logError("GotoURL: \"" + urlAddress + "\" is not an http or https address; it is not opened");
        setText(linkStatus, kLinkNotOpened);
        return;
    }
    if (!world().services().system->openUrl(urlAddress)) {
        logLine("GotoURL: no browser could be started for the link; the screen says so");
        setText(linkStatus, kLinkNotOpened);
    }
}

void ScreenChange::AbortMission() {
    net::Form abort;
    abort.add("msn_id", GameManager::Instance(world()).selectMsnId);
    if (auto id = post(net::Endpoint::AbortMsn, std::move(abort))) {
        object().start(WebMsnAbort(*id));
        return;
    }
    // Reached when the abort could not be recorded. No WebMsnAbort task exists then to reopen the
    // mission, so it is done here at once.
    GameManager& gm = GameManager::Instance(world());
    logLine("select mission scene " + std::to_string(gm.selectMsnId));
    gm.SelectMission(gm.selectMsnId);
}

void ScreenChange::BackToActivity() { GameManager::Instance(world()).SelectActivity(); }

// SceneName goes to the log only; the destination is taken from selectActId.
void ScreenChange::ChangeToScene(std::string SceneName) {
    logLine(SceneName);
    GameManager& gm = GameManager::Instance(world());
    gm.SelectActivity(gm.selectActId);
}

}  // namespace kest::reward
