// The member screen: the member query and its text, badges and effects by level and gold, the
// wallet address of the record just fetched, the rounded balance, and the two controls.
#include <gtest/gtest.h>

#include "reward/user_info_handler.hpp"
#include "reward_fixture.hpp"
#include "scenes/user_info_scene.hpp"

namespace kest::testing {
namespace {

constexpr const char* kFetchedRecord =
    R"({"actId":3,"msnId":1,"isSuccess":true,"msg":"","data":{"username":"陳小明","cellphone":"","group":"藍隊"}})";

// The result screen's world and controller, opened on the member screen of activity 3.
class UserInfoTest : public RewardTest {
protected:
    UserInfoTest() {
        prefs.values["mbrInfo"] = R"({"actId":3,"msnId":0,"isSuccess":false})";  // an older record
        world.registerScene("UserInfo", scenes::buildUserInfoScene);
        world.registerScene("Redeem", [](engine::World&) {});
        gm.selectActId = 3;
        gm.actInfo.emplace().act_name = "城市探索";
    }
    void open() {
        world.loadSceneNow("UserInfo");
        world.step(1.f / 60);
    }
    // Answers and runs long enough for the address task's next look (every 0.1 s).
    void reply(const std::string& part, platform::HttpResponse response) {
        answer(part, std::move(response));
        world.stepSeconds(0.2);
    }
    void answerMember(int level, int gold, int silver = 0) {
        net::SvrMemberInfo record;
        record.data.level.level = level;
        record.data.level.name = "探險家";
        record.data.tags.gold = gold;
        record.data.tags.silver = silver;
        record.data.mbrInfo = kFetchedRecord;
        reply("getMemActInfo", FakeHttp::ok(net::writeRecord(record)));
    }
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
    EXPECT_EQ(text("userInfo"), "陳小明\r\n藍隊\r\n探險家\r\n等級: 3\r\n靈命值: 7\r\n靈修寶石: 2");
    EXPECT_EQ(shown(), std::vector<std::string>{"level3"});
    EXPECT_TRUE(log.has("gold: 7"));
    EXPECT_TRUE(log.has("level: 3"));
    EXPECT_EQ(prefs.values["mbrInfo"], kFetchedRecord);
    EXPECT_EQ(gm.mbrInfo->data.group, "藍隊");
}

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

TEST_F(UserInfoTest, MemberQueryIsSentAgainAtOnceUntilAnswered) {
    open();
    reply("getMemActInfo", FakeHttp::failure("Couldn't connect to server"));
    reply("getMemActInfo", FakeHttp::failure("Couldn't connect to server"));
    EXPECT_EQ(log.count("TGR: www error Couldn't connect to server"), 2);
    EXPECT_EQ(http.countSent("getBalance"), 0);  // no address before the record is in
    answerMember(1, 0);
    EXPECT_EQ(http.countSent("getMemActInfo"), 3);
    EXPECT_EQ(http.countSent("getBalance"), 1);
}

TEST_F(UserInfoTest, AnExpiredSessionStopsTheMemberQueryAndOpensTheLogin) {
    world.registerScene("login", [](engine::World&) {});
    open();
    reply("getMemActInfo", FakeHttp::failure("401 Unauthorized", 401));
    world.stepSeconds(1);
    EXPECT_EQ(http.countSent("getMemActInfo"), 1);
    EXPECT_EQ(world.sceneName(), "login");
}

TEST_F(UserInfoTest, AddressIsOfTheRecordJustFetchedAndTheBalanceIsRoundedHalvesToEven) {
    const std::string older = reward::walletAddress(world);
    for (auto [balance, shownText] : {std::pair{"12.5", "您目前有 12 ZEL"}, std::pair{"13.5", "您目前有 14 ZEL"},
                                      std::pair{"2.4", "您目前有 2 ZEL"}, std::pair{"12345678", "您目前有 1.234568E+07 ZEL"}}) {
        SCOPED_TRACE(balance);
        prefs.values["mbrInfo"] = R"({"actId":3})";
        open();
        answerMember(1, 0);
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

TEST_F(UserInfoTest, ABalanceThatIsNoNumberOrNeverArrivesLeavesTheText) {
    for (auto answerBalance : {FakeHttp::ok(R"({"data":{"balance":"lots"}})"), FakeHttp::failure("timeout")}) {
        open();
        answerMember(1, 0);
        reply("getBalance", answerBalance);
        EXPECT_EQ(text("gotPoint"), "");
    }
}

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
