// The member screen: the member query's text, badges and effects by level and gold, the wallet
// address of the record just fetched, the rounded balance, the notice of writes whose outcome
// is unknown, and the controls. How the query is sent is in member_query_test.cpp.
#include <gtest/gtest.h>

#include "reward/user_info_handler.hpp"
#include "reward_fixture.hpp"
#include "scenes/user_info_scene.hpp"
#include "support/keys.hpp"

namespace kest::testing {
namespace {

// The record as the server returns it: JSON kept as a string inside the member's answer. It
// differs from the older record in the preferences, so the wallet address changes when it arrives.
constexpr const char* kFetchedRecord =
    R"({"actId":3,"msnId":1,"isSuccess":true,"msg":"","data":{"username":"陳小明","cellphone":"","group":"藍隊"}})";

// The result screen's world and controller, opened on the member screen of activity 3.
class UserInfoTest : public RewardTest {
protected:
    // The base class has already started the controller with activity 1. These values replace its
    // selection before a test opens the screen, which reads them.
    UserInfoTest() {
        prefs.values["mbrInfo"] = R"({"actId":3,"msnId":0,"isSuccess":false})";  // an older record
        world.registerScene("UserInfo", scenes::buildUserInfoScene);
        // The tests check just the name of the scene they arrive in, so an empty one will do.
        world.registerScene("Redeem", [](engine::World&) {});
        gm.selectActId = 3;
        gm.actInfo.emplace().act_name = "城市探索";
    }
    // Hides the fixture's open(), which loads the result screen.
    void open() {
        world.loadSceneNow("UserInfo");
        world.step(1.f / 60);
    }
    // Answers and runs long enough for the address task's next look (every 0.1 s).
    void reply(const std::string& part, platform::HttpResponse response) {
        answer(part, std::move(response));
        world.stepSeconds(0.2);
    }
    // Answers the waiting member query. Level and tags belong to the outer record; name and group
    // come from the nested one.
    void answerMember(int level, int gold, int silver = 0) {
        net::SvrMemberInfo record;
        record.data.level.level = level;
        record.data.level.name = "探險家";
        record.data.tags.gold = gold;
        record.data.tags.silver = silver;
        record.data.mbrInfo = kFetchedRecord;
        reply("getMemActInfo", FakeHttp::ok(net::writeRecord(record)));
    }
    // Lists the visible badges and effects in the fixed order of the loop, which expected lists
    // must follow.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const char* name : {"level1", "level2", "level3", "level4", "level5", "firework", "finalFirework"})
            if (world.find(name)->activeSelf()) out.push_back(name);
        return out;
    }
};

TEST_F(UserInfoTest, MemberRecordFillsTheTextAndThePreference) {
    open();
    EXPECT_EQ(text("activity"), "城市探索");
    EXPECT_TRUE(log.has("Can't find local memberInfo, try to query from server"));
    auto* query = http.pending("getMemActInfo");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->request.url, "http://s/api/app/v1/getMemActInfo?act_id=3");
    answerMember(3, 7, 2);
    // The first two lines come from the nested record, the level's name, level, gold and silver
    // from the outer one.
    EXPECT_EQ(text("userInfo"), "陳小明\r\n藍隊\r\n探險家\r\n等級: 3\r\n靈命值: 7\r\n靈修寶石: 2");
    EXPECT_EQ(shown(), std::vector<std::string>{"level3"});
    EXPECT_TRUE(log.has("gold: 7"));
    EXPECT_TRUE(log.has("level: 3"));
    // The nested text is stored unchanged, as the wallet address is derived from it.
    EXPECT_EQ(prefs.values["mbrInfo"], kFetchedRecord);
    EXPECT_EQ(gm.mbrInfo->data.group, "藍隊");
}

// A badge shows for the exact level, and neither 0 nor 6 has one. In this table firework comes
// with level 5, and finalFirework with 15 gold at whatever level, but not with 14.
TEST_F(UserInfoTest, BadgesAndEffectsFollowLevelAndGold) {
    struct Case {
        int level, gold;
        std::vector<std::string> shown;
    } cases[] = {
        {5, 15, {"level5", "firework", "finalFirework"}},
        {2, 15, {"level2", "finalFirework"}},
        {0, 1, {}},
        {6, 14, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " gold " + std::to_string(c.gold));
        open();
        answerMember(c.level, c.gold);
        EXPECT_EQ(shown(), c.shown);
    }
}

TEST_F(UserInfoTest, AddressIsOfTheRecordJustFetchedAndTheBalanceIsRoundedHalvesToEven) {
    const std::string older = reward::walletAddress(world);
    for (auto [balance, shownText] : {std::pair{"12.5", "您目前有 12 ZEL"}, std::pair{"13.5", "您目前有 14 ZEL"},
                                      std::pair{"2.4", "您目前有 2 ZEL"}, std::pair{"12345678", "您目前有 1.234568E+07 ZEL"}}) {
        SCOPED_TRACE(balance);
        // The pass before stored the fetched record. Putting another one back makes sure that the
        // address has to change again once the answer is in.
        prefs.values["mbrInfo"] = R"({"actId":3})";
        open();
        answerMember(1, 0);
        // Taken after the answer, when the preferences hold the fetched record. The label, the
        // field for copying and the balance query must agree on this address; one computed as the
        // screen opened would belong to the older record.
        const std::string fetched = reward::walletAddress(world);
        ASSERT_NE(fetched, older);
        EXPECT_EQ(text("userAddress"), "錢包地址\n" + fetched);
        EXPECT_EQ(world.find("addressCopy")->get<engine::InputField>()->text, fetched);
        auto* query = http.pending("getBalance");
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->request.url, "http://s/api/app/v1/getBalance?account=" + fetched + "&act_id=3");
        reply("getBalance", FakeHttp::ok(std::string(R"({"retCode":0,"response":"ok","data":{"balance":")") + balance + "\"}}"));
        EXPECT_EQ(text("gotPoint"), shownText);
    }
}

// "lots" can't be rounded and the failed query brings no balance, so the text stays empty and
// doesn't claim a balance of 0.
TEST_F(UserInfoTest, ABalanceThatIsNoNumberOrNeverArrivesLeavesTheText) {
    for (auto answerBalance : {FakeHttp::ok(R"({"data":{"balance":"lots"}})"), FakeHttp::failure("timeout")}) {
        open();
        answerMember(1, 0);
        reply("getBalance", answerBalance);
        EXPECT_EQ(text("gotPoint"), "");
    }
}

TEST_F(UserInfoTest, WritesOfUnknownOutcomeAreListedUntilTheUserDismissesThem) {
    auto& requests = net::Requests::Instance(world);
    // Puts an entry straight into the outbox in its unknown state, with no request sent. A failed
    // ASSERT_TRUE leaves just the lambda, which must return void for it.
    auto unknownWrite = [&](const char* endpoint) {
        ASSERT_TRUE(requests.record({.endpoint = endpoint, .group = "mission 12", .state = platform::WriteState::Unknown}));
    };
    open();
    auto& notice = *world.find("unknownWrites");
    EXPECT_FALSE(notice.activeSelf()) << "hidden when there are none";

    unknownWrite("api/app/v1/sendRewards");
    // The notice follows the list of unknown writes from frame to frame, so one step is enough to
    // show a new entry.
    world.step(1.f / 60);
    EXPECT_TRUE(notice.activeSelf()) << "a write that turns unknown while the screen is open";
    EXPECT_EQ(text("unknownWritesText"), "1 筆結果不明：發送獎勵（任務 12）。伺服器可能已收到，不會自動重送。");
    unknownWrite("api/app/v1/endMsn");
    world.step(1.f / 60);
    EXPECT_EQ(text("unknownWritesText"),
              "2 筆結果不明：發送獎勵（任務 12）、結束任務（任務 12）。伺服器可能已收到，不會自動重送。");

    auto& dismiss = *world.find("dismissUnknown")->get<engine::Button>();
    EXPECT_EQ(dismiss.label, "我知道了");
    // One press forgets both entries, in the stored outbox too; otherwise the notice would be back
    // when the screen opens again.
    dismiss.onClick();
    world.step(1.f / 60);
    EXPECT_FALSE(notice.activeSelf());
    EXPECT_TRUE(requests.unknown().empty());
    EXPECT_TRUE(outbox.stored.empty());
    EXPECT_TRUE(log.has("outbox: api/app/v1/sendRewards of mission 12 (entry 1) forgotten: dismissed by the user"));
    open();
    EXPECT_FALSE(world.find("unknownWrites")->activeSelf()) << "dismissed for good";
}

// The notice is built from endpoint and group alone, so no world is needed. "mission 3" becomes 任務
// 3 and "gift 7" becomes 獎品 7, and an endpoint with a leading slash is recognised too.
TEST(UnknownWritesNotice, NamesEveryKindOfWriteAndTheMissionOrGiftItBelongsTo) {
    struct Case {
        const char* endpoint;
        const char* group;
        const char* listed;
    } cases[] = {
        {"api/app/v1/sendRewards", "mission 3", "發送獎勵（任務 3）"},
        {"api/app/v1/endMsn", "mission 3", "結束任務（任務 3）"},
        {"api/app/v1/abortMsn", "mission 3", "放棄任務（任務 3）"},
        {"api/app/v1/increaseTag", "mission 3", "頒發獎章（任務 3）"},
        {"api/app/v1/addMemberInfoInActivity", "mission 3", "儲存資料（任務 3）"},
        {"/api/app/v1/survey", "mission 3", "問卷答案（任務 3）"},
        {"eth_sendRawTransaction", "gift 7", "兌換付款（獎品 7）"},
        {"eth_sendRawTransaction", "0xabc", "兌換付款"},  // a group of no known kind is left out
    };
    for (const Case& c : cases)
        EXPECT_EQ(reward::unknownWritesNotice({{.endpoint = c.endpoint, .group = c.group}}),
                  std::string("1 筆結果不明：") + c.listed + "。伺服器可能已收到，不會自動重送。");
    EXPECT_EQ(reward::unknownWritesNotice({}), "");
}

TEST_F(UserInfoTest, TheKeyboardReachesTheRedeemScreenAndEscapeGoesBackToTheActivity) {
    open();
    // Tab moves the focus on until it reaches the button. The limit of ten presses ends the loop
    // if it never does, and the next line reports that.
    for (int i = 0; i < 10 && focusedName(world) != "Redeem"; ++i) pressKeys(world, {{engine::Key::Tab}});
    ASSERT_EQ(focusedName(world), "Redeem");
    pressKeys(world, {{engine::Key::Enter}});
    world.stepFrames(2);
    EXPECT_EQ(world.sceneName(), "Redeem");
    open();
    pressKeys(world, {{engine::Key::Escape}});
    world.stepFrames(2);
    EXPECT_EQ(world.sceneName(), "hexMain");
    EXPECT_EQ(gm.state, flow::KestState::Activity);
}

// The controller's state has to change along with the scene.
TEST_F(UserInfoTest, ControlsLeadToTheRedeemScreenAndBackToTheActivity) {
    open();
    world.find("Redeem")->get<engine::Button>()->onClick();
    world.stepFrames(3);
    EXPECT_EQ(world.sceneName(), "Redeem");
    EXPECT_EQ(gm.state, flow::KestState::Redeem);
    open();
    world.find("BackToActivity")->get<engine::Button>()->onClick();
    world.stepFrames(3);
    EXPECT_EQ(world.sceneName(), "hexMain");
    EXPECT_EQ(gm.state, flow::KestState::Activity);
}

}  // namespace
}  // namespace kest::testing
