// The result screen: which rewards a visit pays, the requests it sends and in which order,
// the payout texts, requests that fail on the way, and the screen's controls.
#include "reward_fixture.hpp"

namespace kest::testing {
namespace {

using flow::KestState;

const char* const kEnd = "endMsn msn_id=2&completed=true&data=%e7%ad%94%e6%a1%88%20A%26B";
const char* const kMedal = "increaseTag act_id=1&tag=silver";

std::string saveRequest(const std::string& mbrInfo) {
    return "addMemberInfoInActivity act_id=1&mbrInfo=" + net::formEncode({{"x", mbrInfo}}).substr(2);
}

TEST_F(RewardTest, FirstCompletionHandlesEveryRewardInOrderAndEndsTheMissionLast) {
    reward("save");
    reward("medal", {.name = "silver"});
    reward("point", {.point = "10"});
    reward("text", {.content = "你是城市通！"});
    reward("url", {.url = "https://example.com/more"});
    reward("3rdPartyApi");
    reward("lottery");
    const auto first = sentBeforeOpening();
    open();

    EXPECT_EQ(sentSince(first), (std::vector<std::string>{saveRequest(prefs.values["mbrInfo"]), kMedal,
                                                  "sendRewards msn_id=2&points=10000000000000000000&account=" + address(), kEnd}));
    for (const auto& r : http.sent) EXPECT_EQ(r.request.method, r.request.body.empty() ? "GET" : "POST");
    auto lines = log.lines();
    std::vector<std::string> starts;
    for (auto& l : lines)
        if (l.rfind("reward start: ", 0) == 0) starts.push_back(l);
    EXPECT_EQ(starts, (std::vector<std::string>{"reward start: save", "reward start: medal", "reward start: point",
                                                "reward start: text", "reward start: url", "reward start: 3rdPartyApi",
                                                "reward start: lottery"}));
    EXPECT_TRUE(log.has("3rdPartyApi not supported"));
    ASSERT_EQ(address().size(), 42u);
    EXPECT_TRUE(log.has("wallet address: " + address()));
    EXPECT_TRUE(log.has("points: 10000000000000000000"));
    EXPECT_EQ(text("Content"), "你是城市通！");
    EXPECT_EQ(text("moreInfo"), "更多資訊");
    EXPECT_EQ(text("SumPoint"), "發送 10ZEL 中...");
    EXPECT_TRUE(shown("againButton"));

    answer("sendRewards", FakeHttp::ok(R"({"retCode":0,"response":"ok","data":{"transaction_id":"0xfeed"}})",
                                       {{"Set-Cookie", "laravel_session=fresh; path=/; httponly"}}));
    EXPECT_TRUE(log.has("trx id: 0xfeed"));
    EXPECT_EQ(text("SumPoint"), "您獲得 10 ZEL");
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=fresh");

    answer("endMsn", FakeHttp::ok(R"({"retCode":0})"));
    auto* query = http.pending("getMemActInfo?act_id=1");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->request.headers, (platform::HeaderList{{"COOKIE", "laravel_session=fresh"}}));
}

struct Visit {
    const char* name;
    int completed;
    const char* exeTimes;
    int msnId;
    bool paid;
    bool againShown;
};

TEST_F(RewardTest, EarlierCompletionsDecideWhatIsPaidAndWhetherToTryAgain) {
    const Visit cases[] = {
        {"first completion", 0, "once", 2, true, true},
        {"once, played before", 1, "once", 2, false, false},
        {"again with reward", 3, "again_with_reward", 2, true, true},
        {"again with reward, the activity's first mission", 1, "again_with_reward", 1, true, false},
        {"another value, played before", 1, "daily", 2, false, true},
    };
    for (const Visit& c : cases) {
        SCOPED_TRACE(c.name);
        gm.msnInfo->reward.clear();
        reward("point", {.point = "10"});
        reward("medal", {.name = "silver"});
        reward("save");
        reward("text", {.content = "再來一次"});
        reward("url", {.url = "https://example.com/more"});
        playedBefore(c.completed, c.exeTimes);
        gm.selectMsnId = c.msnId;
        const auto first = sentBeforeOpening();
        open();
        const auto sent = sentSince(first);
        const std::string id = std::to_string(c.msnId);
        EXPECT_EQ(http.countSent("sendRewards") > 0, c.paid);
        EXPECT_EQ(http.countSent("increaseTag") > 0, c.paid);
        EXPECT_EQ(http.countSent("endMsn") > 0, c.paid);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().rfind(c.paid ? "endMsn msn_id=" + id : "addMemberInfoInActivity", 0), 0u) << sent.back();
        EXPECT_EQ(shown("againButton"), c.againShown);
        EXPECT_EQ(text("Content"), "再來一次");
        EXPECT_EQ(text("moreInfo"), "更多資訊");
        EXPECT_EQ(text("SumPoint"), c.paid ? "發送 10ZEL 中..." : "");
        world.loadSceneNow("Empty");
        http.sent.clear();
    }
}

TEST_F(RewardTest, WithoutRewardsOnlyTheEndOfTheMissionIsSent) {
    const auto first = sentBeforeOpening();
    open();
    EXPECT_EQ(sentSince(first), (std::vector<std::string>{kEnd}));
}

TEST_F(RewardTest, TwoPayoutsShowTheirSuccessInTheOrderTheAnswersArrive) {
    reward("point", {.point = "10"});
    reward("point", {.point = "2.5"});
    open();
    EXPECT_EQ(text("SumPoint"), "發送 2.5ZEL 中...");
    ASSERT_EQ(http.countSent("sendRewards"), 2);
    auto& first = http.sent[http.sent.size() - 3];
    auto& second = http.sent[http.sent.size() - 2];
    EXPECT_NE(first.request.body.find("&points=10000000000000000000&"), std::string::npos);
    EXPECT_NE(second.request.body.find("&points=2500000000000000000.0&"), std::string::npos);
    EXPECT_TRUE(log.has("points: 2500000000000000000.0"));
    http.answer(second.id, FakeHttp::ok(R"({"retCode":0,"data":{"transaction_id":"0x2"}})"));
    world.step(1.f / 60);
    EXPECT_EQ(text("SumPoint"), "您獲得 2.5 ZEL");
    http.answer(first.id, FakeHttp::ok(R"({"retCode":0,"data":{"transaction_id":"0x1"}})"));
    world.step(1.f / 60);
    EXPECT_EQ(text("SumPoint"), "您獲得 10 ZEL");
}

TEST_F(RewardTest, ARefusedPayoutKeepsTheSendingTextButStillRefreshesTheCookie) {
    reward("point", {.point = "10"});
    open();
    auto refused = FakeHttp::failure("500 Internal Server Error", 500, R"({"retCode":5,"response":"no"})");
    refused.headers = {{"set-cookie", "laravel_session=after-refusal"}};
    answer("sendRewards", refused);
    EXPECT_TRUE(log.has("www error 500 Internal Server Error"));
    EXPECT_EQ(text("SumPoint"), "發送 10ZEL 中...");
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=after-refusal");
    world.stepSeconds(40);
    EXPECT_EQ(http.countSent("sendRewards"), 1);  // an answer is never sent again
    EXPECT_EQ(text("SendStatus"), "");
}

TEST_F(RewardTest, APointThatIsNoNumberIsReportedAndTheOtherRewardsStillGoOut) {
    reward("point", {.point = "十"});
    reward("medal", {.name = "silver"});
    const auto first = sentBeforeOpening();
    open();
    EXPECT_EQ(sentSince(first), (std::vector<std::string>{kMedal, kEnd}));
    EXPECT_EQ(text("SumPoint"), "獎勵點數「十」有誤，無法發送 ZEL");
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("\"十\" is not a decimal number"), std::string::npos);
}

TEST_F(RewardTest, ARequestThatNeverReachedTheServerIsSentAgainUntilAnswered) {
    reward("point", {.point = "10"});
    reward("medal", {.name = "silver"});
    open();
    auto refused = FakeHttp::failure("Couldn't connect to server");
    refused.nothingSent = true;
    answer("sendRewards", refused);
    answer("increaseTag", refused);
    answer("endMsn", refused);
    EXPECT_EQ(text("SendStatus"), "網路不通，仍在傳送中...");
    EXPECT_EQ(http.countSent("sendRewards"), 1);
    world.stepSeconds(0.4);  // the first pause is 0.5 s, jittered to between half and all of it
    EXPECT_EQ(http.countSent("sendRewards"), 2);
    EXPECT_EQ(http.countSent("increaseTag"), 2);
    EXPECT_EQ(http.countSent("endMsn"), 2);
    answer("sendRewards", refused);
    world.stepSeconds(0.4);
    EXPECT_EQ(http.countSent("sendRewards"), 2);  // the pause has doubled
    world.stepSeconds(0.5);
    EXPECT_EQ(http.countSent("sendRewards"), 3);

    answer("sendRewards", FakeHttp::ok(R"({"retCode":0,"data":{"transaction_id":"0x1"}})"));
    answer("increaseTag", FakeHttp::ok("{}"));
    answer("endMsn", FakeHttp::ok("{}"));
    EXPECT_EQ(text("SumPoint"), "您獲得 10 ZEL");
    EXPECT_EQ(text("SendStatus"), "");
    EXPECT_NE(http.pending("getMemActInfo"), nullptr);
}

TEST_F(RewardTest, ARequestThatBrokeOffAfterSendingIsNotRepeatedAndItsResultIsUnknown) {
    reward("point", {.point = "10"});
    open();
    auto broken = FakeHttp::failure("Recv failure: Connection reset by peer");
    answer("sendRewards", broken);
    answer("endMsn", broken);
    world.stepSeconds(40);
    EXPECT_EQ(http.countSent("sendRewards"), 1);
    EXPECT_EQ(http.countSent("endMsn"), 1);
    EXPECT_EQ(http.countSent("getMemActInfo"), 0);  // the end is not confirmed: no level change
    EXPECT_EQ(text("SumPoint"), "發送 10ZEL 中...");
    EXPECT_EQ(text("SendStatus"), "連線中斷，部分結果不明");
    EXPECT_TRUE(log.has("www error Recv failure: Connection reset by peer"));
}

TEST_F(RewardTest, OnlyWebAddressesGoToTheBrowser) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {{"https://example.com/more", true},
                          {"HTTP://example.com/", true},
                          {"", false},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"http://", false},
                          {"https://example.com/\nmore", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        gm.msnInfo->reward.clear();
        if (*c.url) reward("url", {.url = c.url});
        system.opened.clear();
        open();
        world.input().setHoverOverride(world.find("GotoURL")->self());
        world.input().pointerDown({});
        world.input().pointerUp({});
        world.step(1.f / 60);
        world.input().clearHoverOverride();
        EXPECT_TRUE(log.has(kest::safeLogText(std::string("url: ") + c.url)));  // the log escapes the newline
        EXPECT_EQ(system.opened, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        world.loadSceneNow("Empty");
    }
}

TEST_F(RewardTest, TryingAgainAbortsTheMissionAndLoadsItAgainAlsoAfterATransportError) {
    for (bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "abort failed" : "abort answered");
        open();
        world.find("againButton")->get<engine::Button>()->onClick();
        auto* abort = http.pending("abortMsn");
        ASSERT_NE(abort, nullptr);
        EXPECT_EQ(abort->request.body, "msn_id=2");
        http.answer(abort->id, failed ? FakeHttp::failure("Couldn't connect to server") : FakeHttp::ok(R"({"retCode":0})"));
        world.step(1.f / 60);
        EXPECT_TRUE(log.has("select mission scene 2"));
        EXPECT_EQ(gm.state, KestState::MissionNotBegin);
        EXPECT_NE(http.pending("getMsnInfo?msn_id=2"), nullptr);
        EXPECT_EQ(http.countSent("abortMsn"), 1);
        world.loadSceneNow("Empty");
        http.sent.clear();
    }
}

TEST_F(RewardTest, BackAndChangeToSceneLeadIntoTheActivity) {
    open().ChangeToScene("AnyScene");
    EXPECT_TRUE(log.has("AnyScene"));
    EXPECT_TRUE(log.has("GM: select activity: 1"));
    EXPECT_EQ(gm.state, KestState::Activity);

    world.stepFrames(3);  // the activity's scene takes over
    open();
    world.find("BackToActivity")->get<engine::Button>()->onClick();
    EXPECT_EQ(gm.state, KestState::Activity);
    EXPECT_NE(http.pending("getMsnList?app_version=2&act_id=1"), nullptr);
    world.stepFrames(3);
    EXPECT_EQ(world.sceneName(), "hexMain");
}

}  // namespace
}  // namespace kest::testing
