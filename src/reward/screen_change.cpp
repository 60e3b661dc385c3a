#include "reward/screen_change.hpp"

#include <cstdio>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "net/backoff.hpp"
#include "net/cookie.hpp"
#include "net/pref_keys.hpp"
#include "net/record_reader.hpp"
#include "platform/prefs.hpp"
#include "platform/system.hpp"
#include "reward/wallet.hpp"

namespace kest::reward {

using engine::Task;
using flow::GameManager;

namespace {

void setText(const engine::Ref<engine::Text>& field, const std::string& text) {
    if (auto* t = field.get()) t->text = text;
}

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
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

}  // namespace

void ScreenChange::Start() {
    GameManager& gm = GameManager::Instance(world());
    orgLevel = gm.svrMbrInfo ? gm.svrMbrInfo->data.level.level : 0;
    const net::mission msn = gm.msnInfo.value_or(net::mission{});

    endRequest_ = {net::Endpoint::EndMsn, {}};
    endRequest_.form.add("msn_id", gm.selectMsnId).add("completed", "true").add("data", gm.msnAnswer);

    const bool playedOnce = msn.mem_complete_times >= 1 && msn.msn_exe_times == "once";
    if (gm.selectMsnId == gm.firstMsnId || playedOnce)
        if (auto* again = againButton.get()) again->setActive(false);

    const bool rewarding = msn.mem_complete_times == 0 || msn.msn_exe_times == "again_with_reward";
    for (const net::missionReward& reward : msn.reward) handleReward(reward, rewarding);
    // Without rewards the mission is not ended again and no level change is shown.
    if (rewarding) object().start(WebMsnEnd(endRequest_));
}

void ScreenChange::handleReward(const net::missionReward& reward, bool rewarding) {
    GameManager& gm = GameManager::Instance(world());
    const std::string& type = reward.rwd_type;
    const net::rewardKeeperContent& content = reward.rwd_content;
    logLine("reward start: " + type);
    if (type == "url") {
        setText(moreInfo, "更多資訊");
        urlAddress = content.url;
    } else if (type == "text") {
        object().start(Typing(content.content));
    } else if (type == "3rdPartyApi") {
        logLine("3rdPartyApi not supported");
    } else if (type == "point") {
        if (rewarding) startPayout(content.point);
    } else if (type == "medal") {
        if (!rewarding) return;
        RewardRequest medal{net::Endpoint::IncreaseTag, {}};
        medal.form.add("act_id", gm.selectActId).add("tag", content.name);
        object().start(WebSave(std::move(medal)));
    } else if (type == "save") {
        const std::string member = world().services().prefs->get(net::prefkey::mbrInfo);
        logLine("save mbrInfo: " + member);
        RewardRequest save{net::Endpoint::AddMemberInfoInActivity, {}};
        save.form.add("act_id", gm.selectActId).add("mbrInfo", member);
        object().start(WebSave(std::move(save)));
    }
}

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
    setText(SumPoint, "發送 " + point + "ZEL 中...");
    object().start(WebSendReward(GameManager::Instance(world()).selectMsnId, *amount, address));
}

Task<platform::HttpResponse> ScreenChange::Deliver(RewardRequest request) {
    net::Backoff pause;
    const std::string path(net::endpointRow(request.endpoint).path);
    for (;;) {
        auto sending = net::buildRequest(GameManager::Instance(world()).domain, request.endpoint, "", &request.form,
                                         *world().services().prefs);
        auto answer = co_await engine::http(std::move(sending));
        if (answer.error.empty() || !answer.nothingSent) {
            if (!answer.error.empty() && answer.status < 400) {
                logLine(path + " broke off after it was sent; its result is unknown and it is not sent again");
                resultUnknown_ = true;
                showSendStatus();
            }
            co_return answer;
        }
        const double wait = pause.next(world().services().system->randomUnit());
        logLine("www error " + answer.error);
        logLine(path + " never reached the server; sending it again in " + seconds(wait) + " s");
        ++waitingToResend_;
        showSendStatus();
        co_await engine::seconds(wait);
        --waitingToResend_;
        showSendStatus();
    }
}

void ScreenChange::showSendStatus() {
    std::string text;
    if (waitingToResend_ > 0) text = "網路不通，仍在傳送中...";
    if (resultUnknown_) text += std::string(text.empty() ? "" : "\n") + "連線中斷，部分結果不明";
    setText(sendStatus, text);
}

Task<> ScreenChange::WebSendReward(int msnId, PointAmount amount, std::string address) {
    RewardRequest payout{net::Endpoint::SendRewards, {}};
    payout.form.add("msn_id", msnId).add("points", amount.baseUnits).add("account", address);
    logLine("points: " + amount.baseUnits);
    auto answer = co_await Deliver(std::move(payout));
    if (!answer.error.empty()) logLine("www error " + answer.error);
    auto reply = net::readRecord<net::PointReturn>(answer.body);
    if (!reply) co_return;  // nothing to read: the sending text stays
    if (reply->retCode == 0) {
        logLine("trx id: " + reply->data.transaction_id);
        setText(SumPoint, "您獲得 " + amount.tokens + " ZEL");
    }
    net::GetSessionId(answer.headers, *world().services().prefs);
}

Task<> ScreenChange::WebSave(RewardRequest request) {
    auto answer = co_await Deliver(std::move(request));
    logLine(answer.body);
    if (!answer.error.empty()) logLine("www error " + answer.error);
}

Task<> ScreenChange::WebMsnEnd(RewardRequest request) {
    auto answer = co_await Deliver(std::move(request));
    logLine(answer.body);
    if (!answer.error.empty()) {
        logLine("www error " + answer.error);
        co_return;
    }
    object().start(WebQueryMemberInfo());
}

Task<> ScreenChange::WebMsnAbort(RewardRequest request) {
    GameManager& gm = GameManager::Instance(world());
    auto sending = net::buildRequest(gm.domain, request.endpoint, "", &request.form, *world().services().prefs);
    auto answer = co_await engine::http(std::move(sending));
    logLine(answer.body);
    if (!answer.error.empty()) logLine("www error " + answer.error);
    logLine("select mission scene " + std::to_string(gm.selectMsnId));
    gm.SelectMission(gm.selectMsnId);
    co_await engine::nextFrame();
}

Task<> ScreenChange::Typing(std::string mystring) {
    setText(Content, mystring);
    co_return;
}

void ScreenChange::GotoURL() {
    logLine("url: " + urlAddress);
    if (urlAddress.empty()) return;
    if (!isWebAddress(urlAddress)) {
        logError("GotoURL: \"" + urlAddress + "\" is not an http or https address; it is not opened");
        return;
    }
    world().services().system->openUrl(urlAddress);
}

void ScreenChange::AbortMission() {
    RewardRequest abort{net::Endpoint::AbortMsn, {}};
    abort.form.add("msn_id", GameManager::Instance(world()).selectMsnId);
    object().start(WebMsnAbort(std::move(abort)));
}

void ScreenChange::BackToActivity() { GameManager::Instance(world()).SelectActivity(); }

void ScreenChange::ChangeToScene(std::string SceneName) {
    logLine(SceneName);
    GameManager& gm = GameManager::Instance(world());
    gm.SelectActivity(gm.selectActId);
}

}  // namespace kest::reward
