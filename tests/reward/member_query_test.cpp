// The member query of the result screen and of the member screen: the pauses between tries
// against a down server, one login for an expired session, and nothing applied of an answer
// whose member record cannot be read.
#include <algorithm>

#include "reward_fixture.hpp"
#include "scenes/user_info_scene.hpp"

namespace kest::testing {
namespace {

// Runs the same checks on two screens that send the member query, the result screen and the member
// screen. Each Screen row names the fixture method that brings its screen to the point where the
// query is out, the text object that shows the answer, and what that object holds before it. The
// tests then answer the query, or let every try fail, and look at the request count, the log, the
// stored values and the game manager. The class is declared ahead because Screen holds a pointer
// to one of its methods.
class MemberQueryTest;

struct Screen {
    const char* name;
    void (MemberQueryTest::*open)();  // until its member query is sent
    const char* text;                 // shows the answer
    const char* textBefore;
    // GoogleTest finds this by its name and prints the row's name in failures instead of raw
    // bytes.
    friend void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }
};

class MemberQueryTest : public RewardTest, public ::testing::WithParamInterface<Screen> {
public:
    // Public, like openMember, because the table at the end takes their addresses outside the
    // class.
    void openResult() {
        RewardTest::open();
        answer("endMsn", FakeHttp::ok(R"({"retCode":0,"response":"ok"})"));
    }
    void openMember() {
        world.loadSceneNow("UserInfo");
        world.step(1.f / 60);
    }

protected:
    std::vector<std::string> loaded;

    MemberQueryTest() {
        world.registerScene("UserInfo", scenes::buildUserInfoScene);
        world.registerScene("login", [this](engine::World&) { loaded.push_back("login"); });
    }
    void openScreen() { (this->*GetParam().open)(); }
};

TEST_P(MemberQueryTest, ADownServerIsAskedAgainAfterGrowingPauses) {
    // Set before the screen opens so that the first query meets it too. Returning nullopt leaves
    // other requests pending for answer().
    http.autoAnswer = [](const platform::HttpRequest& r) -> std::optional<platform::HttpResponse> {
        if (r.url.find("getMemActInfo") == std::string::npos) return std::nullopt;
        return FakeHttp::unsent();
    };
    openScreen();
    world.stepSeconds(10);
    const int tries = http.countSent("getMemActInfo");
    // With the pauses listed below, tries start near 0, 0.375, 1.125, 2.625 and 5.625 s, five
    // within ten seconds; the bounds leave one either way.
    EXPECT_GE(tries, 4);
    EXPECT_LE(tries, 6) << "0.375 s, 0.75 s, 1.5 s, 3 s … between tries, not one a frame";
    EXPECT_EQ(log.count("TGR: www error Couldn't connect to server"), tries);
    EXPECT_EQ(log.count("http://s/api/app/v1/getMemActInfo?act_id=1"), tries);
    EXPECT_EQ(text(GetParam().text), GetParam().textBefore);
}

TEST_P(MemberQueryTest, AnExpiredSessionStopsTheQueryAndOpensTheLoginOnceKeepingTheCookie) {
    openScreen();
    answer("getMemActInfo", FakeHttp::failure("401 Unauthorized", 401));
    // Long enough for several retries, had the 401 been treated like a server that is down.
    world.stepSeconds(5);
    EXPECT_EQ(http.countSent("getMemActInfo"), 1);
    EXPECT_EQ(loaded, std::vector<std::string>{"login"});
    EXPECT_EQ(log.count("GM: api/app/v1/getMemActInfo?act_id= answered 401 Unauthorized: the session has expired; "
                        "requests stop and the login screen opens"),
              1);
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=abc");
}

// The wallet's key is derived from the stored record: half an answer would change the wallet.
TEST_P(MemberQueryTest, AnAnswerWhoseMemberRecordCannotBeReadAppliesNothing) {
    // Both are read before the screen opens, as the state that must survive the answer.
    const std::string stored = prefs.values["mbrInfo"];
    const std::string wallet = address();
    openScreen();
    // The outer answer names level 3 and gold 7, but the record inside breaks off after its
    // username key. Applying the level before reading the record would fail the checks below.
    answer("getMemActInfo", FakeHttp::ok(memberAnswer(3, 7, "探險家", R"({"data":{"username":)")));
    world.stepSeconds(3);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("the member answer holds an unreadable member record"), std::string::npos);
    EXPECT_EQ(prefs.values["mbrInfo"], stored);
    EXPECT_EQ(address(), wallet);
    EXPECT_EQ(gm.svrMbrInfo->data.level.level, 1);
    EXPECT_FALSE(gm.mbrInfo);
    EXPECT_EQ(text(GetParam().text), GetParam().textBefore);
    EXPECT_FALSE(log.hasPrefix("level: "));
    EXPECT_FALSE(shown("level3"));
    // The sequence stops at the unreadable record and does not go on to ask for a balance.
    EXPECT_EQ(http.countSent("getBalance"), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, MemberQueryTest,
                         ::testing::Values(Screen{"result", &MemberQueryTest::openResult, "levelText", ""},
                                           Screen{"member", &MemberQueryTest::openMember, "userInfo", "會員資料讀取中..."}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kest::testing
