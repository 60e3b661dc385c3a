// The result screen: which rewards a visit pays, the writes it sends and in which order, the
// payout texts, writes that fail on the way, a visit while earlier results are unconfirmed, and
// the screen's controls.
#include "reward_fixture.hpp"

#include <algorithm>

#include "net/requests.hpp"

namespace kest::testing {
namespace {

using flow::KestState;

// The end of the fixture's mission 2 with its answer "答案 A&B". Each UTF-8 byte of the two
// characters becomes lower-case hex (答 is e7 ad 94), the space becomes %20 and not a plus sign,
// and & becomes %26, since a bare & would start another form field.
const char* const kEnd = "endMsn msn_id=2&completed=true&data=%e7%ad%94%e6%a1%88%20A%26B";
const char* const kMedal = "increaseTag act_id=1&tag=silver";

// The record travels as one form field. formEncode wants a name with each value, so the dummy name
// "x" is given and substr(2) cuts "x=" off again, which leaves the encoded value.
std::string saveRequest(const std::string& mbrInfo) {
    return "addMemberInfoInActivity act_id=1&mbrInfo=" + net::formEncode({{"x", mbrInfo}}).substr(2);
}

// Three of the seven rewards become requests: save, medal and point. The answers then come in the
// reverse order of sending, so the test shows that the end waits for the last open reward,
// whichever that is, and not for a particular one.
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

    // The rewards leave at once; the end waits for them.
    EXPECT_EQ(sentSince(first), (std::vector<std::string>{saveRequest(prefs.values["mbrInfo"]), kMedal,
                                                  "sendRewards msn_id=2&points=10000000000000000000&account=" + address()}));
    // Requests with a body are the writes. The loop starts at the beginning of the list and not at
    // `first`, so it holds for what the controller sent before the scene opened as well.
    for (const auto& r : http.sent) {
        if (!r.request.body.empty()) {
            EXPECT_EQ(r.request.delivery, platform::Delivery::Once);
        }
    }
    for (const auto& r : http.sent) EXPECT_EQ(r.request.method, r.request.body.empty() ? "GET" : "POST");
    auto lines = log.lines();
    std::vector<std::string> starts;
    for (auto& l : lines)
        if (l.rfind("reward start: ", 0) == 0) starts.push_back(l);
    // The kinds that send no request log their start too, so the log proves the order of the
    // mission's list where the requests alone would leave gaps.
    EXPECT_EQ(starts, (std::vector<std::string>{"reward start: save", "reward start: medal", "reward start: point",
                                                "reward start: text", "reward start: url", "reward start: 3rdPartyApi",
                                                "reward start: lottery"}));
    EXPECT_TRUE(log.has("3rdPartyApi not supported"));
    // 42 characters are "0x" and the 40 hex digits of an Ethereum address. Checking the length
    // first keeps the next lines from passing with an empty address.
    ASSERT_EQ(address().size(), 42u);
    EXPECT_TRUE(log.has("wallet address: " + address()));
    EXPECT_TRUE(log.has("points: 10000000000000000000"));
    EXPECT_EQ(text("Content"), "你是城市通！");
    EXPECT_EQ(text("moreInfo"), "更多資訊");
    EXPECT_EQ(text("SumPoint"), "發送 10ZEL 中...");
    EXPECT_TRUE(shown("againButton"));

    // The payout is answered first, and with a new session cookie. Its attributes (path, httponly)
    // must be cut off before it is stored, as the preference is later sent back as the COOKIE
    // header.
    answer("sendRewards", FakeHttp::ok(R"({"retCode":0,"response":"ok","data":{"transaction_id":"0xfeed"}})",
                                       {{"Set-Cookie", "laravel_session=fresh; path=/; httponly"}}));
    EXPECT_TRUE(log.has("trx id: 0xfeed"));
    EXPECT_EQ(text("SumPoint"), "您獲得 10 ZEL");
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=fresh");
    // The medal and the save are still open, so the end may not leave yet.
    EXPECT_EQ(http.countSent("endMsn"), 0);
    answer("increaseTag", FakeHttp::ok(R"({"retCode":0})"));
    answer("addMemberInfoInActivity", FakeHttp::ok(R"({"retCode":0})"));
    // The save was the last open reward. Its answer releases the end within the same frame, which
    // makes the end the newest request in the list.
    EXPECT_EQ(sentSince(http.sent.size() - 1), (std::vector<std::string>{kEnd}));
    // Answered rewards have left the outbox, while the end stays recorded until its own answer
    // arrives.
    EXPECT_TRUE(outbox.stored.size() == 1 && outbox.stored[0].endpoint == "api/app/v1/endMsn");

    answer("endMsn", FakeHttp::ok(R"({"retCode":0})"));
    EXPECT_TRUE(outbox.stored.empty());
    // The confirmed end starts the query for the member's new level. It carries the cookie that
    // came with the payout's answer, not the one the visit began with.
    auto* query = http.pending("getMemActInfo?act_id=1");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->request.headers, (platform::HeaderList{{"COOKIE", "laravel_session=fresh"}}));
}

// One visit and what it must show. `completed` and `exeTimes` go into the mission's record through
// playedBefore, and `msnId` becomes the selected mission. The fixture's firstMsnId stays 1, so
// msnId 1 means the activity's first mission.
struct Visit {
    const char* name;
    int completed;
    const char* exeTimes;
    int msnId;
    bool paid;
    bool againShown;
};

// In these cases a visit pays when the mission was never completed before or when its value is
// "again_with_reward". The button for another try is missing after an earlier completion with
// "once", and for the first mission of the activity; an unknown value such as "daily" pays nothing
// on a repeat but still offers the button.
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
        open();
        EXPECT_EQ(http.countSent("sendRewards") > 0, c.paid);
        EXPECT_EQ(http.countSent("increaseTag") > 0, c.paid);
        // The save goes out on unpaid visits too; payout and medal do not. Exactly one is expected
        // because the list of requests is cleared after each case.
        EXPECT_EQ(http.countSent("addMemberInfoInActivity"), 1);
        // The end of a paid visit is recorded, waiting for its rewards; an unpaid one has none.
        EXPECT_EQ(std::count_if(outbox.stored.begin(), outbox.stored.end(),
                                [](const auto& e) { return e.endpoint == "api/app/v1/endMsn"; }),
                  c.paid ? 1 : 0);
        EXPECT_EQ(shown("againButton"), c.againShown);
        EXPECT_EQ(text("Content"), "再來一次");
        EXPECT_EQ(text("moreInfo"), "更多資訊");
        EXPECT_EQ(text("SumPoint"), c.paid ? "發送 10ZEL 中..." : "");
        // Results left unconfirmed would make the next case a visit that sends no reward at all,
        // whatever its table row says. The list of requests is cleared last, so that requests sent
        // while settling aren't counted for the next case.
        settleWrites();
        world.loadSceneNow("Empty");
        http.sent.clear();
    }
}

// With no reward to wait for, the end leaves in the scene's first frame.
TEST_F(RewardTest, WithoutRewardsOnlyTheEndOfTheMissionIsSent) {
    const auto first = sentBeforeOpening();
    open();
    EXPECT_EQ(sentSince(first), (std::vector<std::string>{kEnd}));
}

// Both payouts write to the same text, so it shows whichever event came last: first the start of
// the second payout, then each success as its answer arrives.
TEST_F(RewardTest, TwoPayoutsShowTheirSuccessInTheOrderTheAnswersArrive) {
    reward("point", {.point = "10"});
    reward("point", {.point = "2.5"});
    open();
    EXPECT_EQ(text("SumPoint"), "發送 2.5ZEL 中...");
    ASSERT_EQ(http.countSent("sendRewards"), 2);
    // The payouts are the two newest requests, in the order of the rewards. They are answered by
    // id because the fixture's answer() takes the first one waiting, and here the second must be
    // answered before it.
    auto& first = http.sent[http.sent.size() - 2];
    auto& second = http.sent[http.sent.size() - 1];
    EXPECT_NE(first.request.body.find("&points=10000000000000000000&"), std::string::npos);
    // The amount is multiplied by 10^18 and keeps the decimals it was written with: "2.5" has one,
    // so it goes out as 2500000000000000000.0, while "10" goes out without a point.
    EXPECT_NE(second.request.body.find("&points=2500000000000000000.0&"), std::string::npos);
    EXPECT_TRUE(log.has("points: 2500000000000000000.0"));
    http.answer(second.id, FakeHttp::ok(R"({"retCode":0,"data":{"transaction_id":"0x2"}})"));
    world.step(1.f / 60);
    EXPECT_EQ(text("SumPoint"), "您獲得 2.5 ZEL");
    http.answer(first.id, FakeHttp::ok(R"({"retCode":0,"data":{"transaction_id":"0x1"}})"));
    world.step(1.f / 60);
    EXPECT_EQ(text("SumPoint"), "您獲得 10 ZEL");
}

// An answer to a payout of 10 and the state it must leave behind, looked at long after the answer
// came.
struct PayoutAnswer {
    const char* name;
    platform::HttpResponse answer;
    const char* sumPoint;
    bool cookieTaken;  // the answer's Set-Cookie is stored
    bool unknown;      // the payout stays listed as unknown
};

// A success or a 400 settles the payout; a 5xx or a broken connection leaves it unknown. The
// cookie follows another rule: it is taken when the body is the server's JSON, even with status
// 500, and not from the proxy's page or a broken connection.
TEST_F(RewardTest, EachPayoutAnswerSaysWhatBecameOfIt) {
    const std::string readable = R"({"retCode":5,"response":"no"})";
    const PayoutAnswer cases[] = {
        {"paid", FakeHttp::ok(R"({"retCode":0,"data":{"transaction_id":"0x1"}})"), "您獲得 10 ZEL", true, false},
        {"declined by the server", FakeHttp::ok(readable), "未能發送 10ZEL：no", true, false},
        {"refused with 400", FakeHttp::failure("400 Bad Request", 400, readable), "伺服器拒絕發送 10ZEL", true, false},
        // A 5xx may come from a proxy after the server took it: the payout may have been made.
        {"500 from behind", FakeHttp::failure("500 Internal Server Error", 500, readable), "發送 10ZEL 的結果不明", true, true},
        {"502 with a page", FakeHttp::failure("502 Bad Gateway", 502, "<html>bad gateway</html>"), "發送 10ZEL 的結果不明",
         false, true},
        {"connection broken after sending", FakeHttp::failure("Recv failure: Connection reset by peer"),
         "發送 10ZEL 的結果不明", false, true},
    };
    for (const PayoutAnswer& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have replaced the cookie; without the reset, a row that expects the
        // old one would fail.
        prefs.values["COOKIE"] = "laravel_session=abc";
        gm.msnInfo->reward.clear();
        reward("point", {.point = "10"});
        open();
        auto answer = c.answer;
        // The header's name is in lower case here and capitalised in the first test, as HTTP
        // header names are matched without regard to case.
        answer.headers = {{"set-cookie", "laravel_session=after"}};
        // The local variable `answer` hides the fixture's method of that name, hence this->.
        this->answer("sendRewards", answer);
        // Pauses between tries start at half a second, so 40 s would give a wrongly repeated
        // payout ample time to show up in the count.
        world.stepSeconds(40);
        EXPECT_EQ(http.countSent("sendRewards"), 1);  // a payout that may have arrived is never sent again
        EXPECT_EQ(text("SumPoint"), c.sumPoint);
        EXPECT_EQ(prefs.values["COOKIE"], c.cookieTaken ? "laravel_session=after" : "laravel_session=abc");
        const auto unknown = net::Requests::Instance(world).unknown();
        EXPECT_EQ(unknown.size() == 1 && unknown[0].endpoint == "api/app/v1/sendRewards", c.unknown);
        if (c.unknown) {
            EXPECT_NE(text("SendStatus").find("部分結果不明"), std::string::npos) << text("SendStatus");
        }
        // An unknown payout isn't sent again, so settleWrites could never get an answer for it.
        // Forgetting it first lets the outbox run empty and the next case pay again.
        for (const auto& e : unknown) net::Requests::Instance(world).forget(e.id, "next case");
        settleWrites();
        world.loadSceneNow("Empty");
        http.sent.clear();
    }
}

// A reward that can't be turned into an amount sends nothing, and the end doesn't wait for it: the
// medal's answer alone releases the end.
TEST_F(RewardTest, APointThatIsNoNumberIsReportedAndTheOtherRewardsStillGoOut) {
    reward("point", {.point = "十"});
    reward("medal", {.name = "silver"});
    const auto first = sentBeforeOpening();
    open();
    EXPECT_EQ(sentSince(first), (std::vector<std::string>{kMedal}));
    EXPECT_EQ(text("SumPoint"), "獎勵點數「十」有誤，無法發送 ZEL");
    answer("increaseTag", FakeHttp::ok("{}"));
    // `first` is the index of the medal's request, so counting from the next one leaves just the
    // end.
    EXPECT_EQ(sentSince(first + 1), (std::vector<std::string>{kEnd}));
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("\"十\" is not a decimal number"), std::string::npos);
}

// FakeHttp::unsent() stands for a request that never left the phone. Unlike a connection broken
// after sending, it can't have had an effect on the server, so even a payout may be repeated.
TEST_F(RewardTest, AWriteThatNeverReachedTheServerIsSentAgainUntilAnsweredAndTheScreenSaysItWaits) {
    reward("point", {.point = "10"});
    reward("medal", {.name = "silver"});
    open();
    answer("sendRewards", FakeHttp::unsent());
    answer("increaseTag", FakeHttp::unsent());
    // Payout and medal make the two. The end is recorded as well, but it is waiting for its
    // rewards and isn't counted.
    EXPECT_EQ(text("OutboxNotice"), "2 筆結果等待上傳，網路恢復後自動送出");
    EXPECT_EQ(http.countSent("endMsn"), 0);  // the end waits for its rewards
    world.stepSeconds(0.2);  // the first pause is 0.5 s, jittered to between half and all of it
    EXPECT_EQ(http.countSent("sendRewards"), 1);
    // 0.2 s was below the shortest first pause of 0.25 s. Together 0.6 s exceeds the longest, 0.5
    // s, so both writes must have been tried again whatever the jitter.
    world.stepSeconds(0.4);
    EXPECT_EQ(http.countSent("sendRewards"), 2);
    EXPECT_EQ(http.countSent("increaseTag"), 2);
    // The tries on their way may take a whole connect timeout: the notice stays meanwhile.
    EXPECT_EQ(text("OutboxNotice"), "2 筆結果等待上傳，網路恢復後自動送出");
    answer("sendRewards", FakeHttp::unsent());
    // After the second failure the pause is 1 s, jittered to between 0.5 and 1 s. 0.4 s is too
    // short for it, and 0.4 + 0.7 = 1.1 s is enough.
    world.stepSeconds(0.4);
    EXPECT_EQ(http.countSent("sendRewards"), 2);  // the pause has doubled
    world.stepSeconds(0.7);
    EXPECT_EQ(http.countSent("sendRewards"), 3);

    answer("sendRewards", FakeHttp::ok(R"({"retCode":0,"data":{"transaction_id":"0x1"}})"));
    answer("increaseTag", FakeHttp::ok("{}"));
    // The end has now left for the first time and is still unanswered, but a write on its first
    // try doesn't count as waiting for the network.
    EXPECT_EQ(text("OutboxNotice"), "");
    answer("endMsn", FakeHttp::ok("{}"));
    EXPECT_EQ(text("SumPoint"), "您獲得 10 ZEL");
    EXPECT_EQ(text("SendStatus"), "");
    EXPECT_NE(http.pending("getMemActInfo"), nullptr);
}

// The server may have taken the end before the connection broke. Repeating it could end the
// mission twice, so it is listed as unknown, and the member query, which follows a confirmed end,
// is left out.
TEST_F(RewardTest, AnEndThatBrokeOffAfterSendingIsNotRepeatedAndNoLevelIsShown) {
    open();
    answer("endMsn", FakeHttp::failure("Recv failure: Connection reset by peer"));
    world.stepSeconds(40);
    EXPECT_EQ(http.countSent("endMsn"), 1);
    EXPECT_EQ(http.countSent("getMemActInfo"), 0);  // the end is not confirmed: no level change
    EXPECT_NE(text("SendStatus").find("部分結果不明"), std::string::npos);
    EXPECT_TRUE(log.has("www error Recv failure: Connection reset by peer"));
    EXPECT_TRUE(log.has("api/app/v1/endMsn broke off after it was sent; its result is unknown and it is not sent again"));
}

// The first visit leaves the payout unknown and the save unanswered. The server's count of
// completions may then be out of date, so judging the second visit by it could pay twice.
TEST_F(RewardTest, AVisitWhileEarlierResultsAreUnconfirmedPaysNothingAgain) {
    reward("point", {.point = "10"});
    reward("save");
    reward("text", {.content = "再來一次"});
    open();
    answer("sendRewards", FakeHttp::failure("Recv failure: Connection reset by peer"));
    world.loadSceneNow("Empty");

    const auto first = sentBeforeOpening();
    open();
    // Even the save is held back, although a repeat visit with nothing unconfirmed would send it.
    EXPECT_EQ(sentSince(first), std::vector<std::string>{});  // no payout, no save, no end
    EXPECT_EQ(text("Content"), "再來一次");
    EXPECT_NE(text("SendStatus").find("結果確認中"), std::string::npos) << text("SendStatus");
    EXPECT_TRUE(log.has("result screen: earlier results of mission 2 are not confirmed yet; this visit sends no reward "
                        "and does not end the mission"));
}

// A write has to be in the outbox before it leaves, or a crash would lose track of a payout
// already made. When storing fails, neither the payout nor the end goes out.
TEST_F(RewardTest, AResultThatCannotBeRecordedIsNotSentAndTheScreenSaysSo) {
    reward("point", {.point = "10"});
    // Set before the scene opens, because rewards are recorded in its first frame.
    outbox.failWith = "database or disk is full";
    open();
    EXPECT_EQ(http.countSent("sendRewards") + http.countSent("endMsn"), 0);
    EXPECT_EQ(text("SumPoint"), "無法發送 10ZEL：結果無法儲存在手機上");
    EXPECT_NE(text("SendStatus").find("無法保存"), std::string::npos);
    EXPECT_FALSE(log.errors().empty());
}

// An address passes when it begins with http or https in upper or lower case, names a host and
// holds no control character. Anything else stays in the app, since the address comes from the
// mission's data.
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
        // The empty case is a mission without a url reward: a click then opens nothing and shows
        // no message, while a refused address shows one.
        if (*c.url) reward("url", {.url = c.url});
        system.opened.clear();
        open();
        // The override makes the button the pointer's target without working out its place on the
        // screen. It is removed after the click, before the scene and its button go away.
        world.input().setHoverOverride(world.find("GotoURL")->self());
        world.input().pointerDown({});
        world.input().pointerUp({});
        world.step(1.f / 60);
        world.input().clearHoverOverride();
        EXPECT_TRUE(log.has(kest::safeLogText(std::string("url: ") + c.url)));  // the log escapes the newline
        EXPECT_EQ(system.opened, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_EQ(text("LinkStatus"), c.opened || !*c.url ? "" : "無法開啟這個連結，請稍後再試");
        // The end of each visit stays unanswered here. The later visits therefore send nothing,
        // yet their links must still work.
        world.loadSceneNow("Empty");
    }
}

// The fake system notes the address but reports that it couldn't open it. The message goes to its
// own text, so the link keeps its label and can be tried again.
TEST_F(RewardTest, ALinkNoBrowserCanOpenIsSaid) {
    system.opens = false;
    reward("url", {.url = "https://example.com/more"});
    open();
    world.find("GotoURL")->get<engine::Button>()->onClick();
    EXPECT_EQ(system.opened, std::vector<std::string>{"https://example.com/more"});
    EXPECT_EQ(text("LinkStatus"), "無法開啟這個連結，請稍後再試");
    EXPECT_EQ(text("moreInfo"), "更多資訊");
}

// The button is pressed while the visit's end is still open, so the abort has to queue behind it.
// Whether the abort is answered or breaks off, the player gets back to the start of the mission.
TEST_F(RewardTest, TryingAgainAbortsTheMissionAndLoadsItAgainAlsoAfterATransportError) {
    for (bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "abort failed" : "abort answered");
        open();
        world.find("againButton")->get<engine::Button>()->onClick();
        answer("endMsn", FakeHttp::ok("{}"));  // the abort leaves after the visit's end
        auto* abort = http.pending("abortMsn");
        ASSERT_NE(abort, nullptr);
        EXPECT_EQ(abort->request.body, "msn_id=2");
        http.answer(abort->id, failed ? FakeHttp::failure("Recv failure: Connection reset by peer") : FakeHttp::ok(R"({"retCode":0})"));
        world.step(1.f / 60);
        EXPECT_TRUE(log.has("select mission scene 2"));
        EXPECT_EQ(gm.state, KestState::MissionNotBegin);
        EXPECT_NE(http.pending("getMsnInfo?msn_id=2"), nullptr);
        // A broken-off abort may have reached the server and, like a payout, isn't sent again.
        EXPECT_EQ(http.countSent("abortMsn"), 1);
        // In the failed pass the abort is now listed as unknown and would keep the outbox from
        // running empty.
        for (const auto& e : net::Requests::Instance(world).unknown()) net::Requests::Instance(world).forget(e.id, "next case");
        settleWrites();
        world.loadSceneNow("Empty");
        http.sent.clear();
    }
}

// ChangeToScene logs the name it is given but doesn't load that scene: like the back button, it
// selects the current activity, whose own scene follows.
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
