/*
 * Checks the controller from start-up to sign-out: cookie, version check, activity list, keeper
 * and reward steps, menu and update button. startSignedIn() leaves checkAppVersion waiting; a good
 * answer to it brings getActList, and the answer to that makes the tiles. State and log lines can
 * be checked right after a call, but scenes load in the frame loop, so a few frames come before a
 * look at loaded. Some tests write msnInfo or state by hand to skip the steps before.
 */
#include "flow/game_manager.hpp"

#include "flow_fixture.hpp"

using namespace kest;
using flow::KestState;
using kest::testing::FakeHttp;
using kest::testing::FlowTest;

namespace {

// version goes in as text, so a test can pass one that is no number. VersionCheck expects the
// android_link in updateUrl.
std::string versionAnswer(const std::string& version, int force) {
    return R"({"retCode":0,"response":"","data":{"version":")" + version + R"(","force_update":)" + std::to_string(force) +
           R"(,"android_link":"https://example.com/app","ios_link":""}})";
}

// Entry 9 has no act_scene key and must still give a tile. Colours come as comma-separated parts.
const char* kActs = R"({"retCode":0,"response":"","data":[
    {"act_id":7,"act_name":"音樂節","act_icon":"0.2,0.4,0.6","act_scene":""},
    {"act_id":8,"act_name":"鼠年","act_icon":"","act_scene":"ActivityMice"},
    {"act_id":9,"act_name":"第三","act_icon":"1,0,0"}]})";

}  // namespace

TEST_F(FlowTest, WithoutCookieTheLoginSceneLoadsAndNoVersionIsAsked) {
    world.loadSceneNow("hexMain");
    world.stepFrames(3);
    EXPECT_EQ(loaded.back(), "login");
    EXPECT_TRUE(http.sent.empty());
    EXPECT_EQ(flow::GameManager::Existing(world), nullptr);
}

// Asks for the controller in its start-up, as tiles do.
struct AsksForController : engine::BehaviourOf<AsksForController> {
    // Instance() makes a controller when the world has none, so asking in the frame the first one
    // ends could bring a second, seen as a further scene load.
    void Start() override { (void)flow::GameManager::Instance(world()); }
};

TEST_F(FlowTest, AskingForTheControllerInTheFrameItEndedMakesNoSecondOne) {
    world.loadSceneNow("hexMain");
    world.create("asker").add<AsksForController>();
    world.stepFrames(5);
    EXPECT_EQ(loaded, (std::vector<std::string>{"hexMain", "login"}));
    EXPECT_EQ(world.find("GameManager"), nullptr);
    EXPECT_EQ(flow::GameManager::Existing(world), nullptr);
}

TEST_F(FlowTest, EachWorldHasItsOwnController) {
    auto& first = startSignedIn();
    // Has no scenes, so Instance() must make the controller itself; Existing() merely looks and
    // can return null.
    engine::World other{services(), settings()};
    auto& second = flow::GameManager::Instance(other);
    EXPECT_NE(&first, &second);
    EXPECT_EQ(&flow::GameManager::Instance(world), &first);
    EXPECT_EQ(flow::GameManager::Existing(other), &second);
}

TEST_F(FlowTest, StartUpSendsTheStoredCookieToTheVersionCheck) {
    auto& gm = startSignedIn();
    EXPECT_TRUE(log.has("GM begin"));
    EXPECT_EQ(gm.loginState, flow::LoginState::Login);
    ASSERT_EQ(http.sent.size(), 1u);
    EXPECT_EQ(http.sent[0].request.url, "http://s/api/app/v1/checkAppVersion");
    EXPECT_EQ(http.sent[0].request.headers, (platform::HeaderList{{"COOKIE", "laravel_session=abc"}}));
    EXPECT_TRUE(log.has("GM: WebCheckAppVersion http://s/api/app/v1/checkAppVersion"));
}

struct VersionCase {
    const char* server;
    const char* client;
    int force;
    bool mustUpdate;
};
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << "server" << c.server << "_client" << c.client << "_force" << c.force;
}

class VersionCheck : public FlowTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCheck, ForcesAnUpdateOnlyForANewerServerVersion) {
    auto c = GetParam();
    // Set before the controller starts, so that the check compares with this version.
    world.settings().version = c.client;
    auto& gm = startSignedIn();
    answer("checkAppVersion", versionAnswer(c.server, c.force));
    auto* logo = world.find("logo")->get<kest::testing::LogoProbe>();
    // A forced update shows the button, speeds up the logo, stores the link and holds back the
    // activity list; otherwise the list is fetched in the frame answer() runs and the rest stays
    // untouched.
    EXPECT_EQ(world.find("update")->activeSelf(), c.mustUpdate);
    EXPECT_EQ(logo->speedUps, c.mustUpdate ? 1 : 0);
    EXPECT_EQ(gm.updateUrl, c.mustUpdate ? "https://example.com/app" : "");
    EXPECT_EQ(http.countSent("getActList"), c.mustUpdate ? 0 : 1);
    EXPECT_EQ(log.has("Gm: must update"), c.mustUpdate);
}

// It takes both a newer server and force 1: 1.1 over 1.0 with force 0 goes on to the list, as does
// 1.0 over 1.0 with force 1.
INSTANTIATE_TEST_SUITE_P(Cases, VersionCheck,
                         ::testing::Values(VersionCase{"1.1", "1.0", 1, true}, VersionCase{"1.1", "1.0", 0, false},
                                           VersionCase{"1.0", "1.0", 1, false},
                                           VersionCase{"1.10", "1.9", 1, false}));  // 1.10 reads as 1.1

class VersionThatIsNoNumber : public FlowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VersionThatIsNoNumber, EndsTheCheck) {
    startSignedIn();
    answer("checkAppVersion", versionAnswer(GetParam(), 1));
    // Neither way is taken, though force is 1: no list and no update button, just a logged error.
    EXPECT_EQ(http.countSent("getActList"), 0);
    EXPECT_FALSE(world.find("update")->activeSelf());
    EXPECT_FALSE(log.errors().empty());
}

// "inf" would force every client to update; the number reader takes it (and "nan") as a number.
INSTANTIATE_TEST_SUITE_P(Texts, VersionThatIsNoNumber, ::testing::Values("v2", "inf", "nan"));

TEST_F(FlowTest, FailedRequestsAreSentAgainWithGrowingPausesAndStageError) {
    auto& gm = startSignedIn();
    std::vector<double> sentAt;
    http.autoAnswer = [&](const platform::HttpRequest&) -> std::optional<platform::HttpResponse> {
        // The fake calls this as a request is sent, so world.time() is the moment of a re-send.
        // The first request is not recorded; it is failed by hand below.
        sentAt.push_back(world.time());
        return FakeHttp::failure("500 Internal Server Error", 500, R"({"retCode":1})");
    };
    http.answerLast(FakeHttp::failure("Couldn't connect to server"));
    world.stepSeconds(10);
    EXPECT_EQ(gm.state, KestState::Error);
    ASSERT_GE(sentAt.size(), 4u);
    // Two pauses need three times, hence the start at 2. Pauses of 0.4, 0.8, 1.5 and 3 s put the
    // re-sends near 0.4, 1.2, 2.7 and 5.7 s; the next, near 11.7 s, falls outside the ten seconds.
    for (std::size_t i = 2; i < sentAt.size(); ++i)
        EXPECT_GT(sentAt[i] - sentAt[i - 1], sentAt[i - 1] - sentAt[i - 2]) << "pause " << i;
    EXPECT_LT(sentAt.size(), 8u);  // about 0.4 + 0.8 + 1.5 + 3 + 6 s: no busy re-sending
    EXPECT_TRUE(log.has("GM: www error 500 Internal Server Error"));
    for (auto& s : http.sent) EXPECT_EQ(s.request.headers, (platform::HeaderList{{"COOKIE", "laravel_session=abc"}}));
    // A good answer at last goes on to the activity list.
    http.autoAnswer = nullptr;
    // The re-send due near 11.7 s now goes out and stays waiting for answer().
    world.stepSeconds(10);
    answer("checkAppVersion", versionAnswer("1.0", 0));
    EXPECT_EQ(http.countSent("getActList"), 1);
}

TEST_F(FlowTest, ANonJsonAnswerEndsTheTaskWithoutResending) {
    startSignedIn();
    answer("checkAppVersion", "<html>oops</html>");
    // Long past the first pause of about 0.4 s, so a re-send would show.
    world.stepSeconds(5);
    EXPECT_EQ(http.sent.size(), 1u);
    EXPECT_FALSE(log.errors().empty());
}

TEST_F(FlowTest, ActivityListMakesOneTileEachInListOrder) {
    startSignedIn();
    answer("checkAppVersion", versionAnswer("1.0", 0));
    answer("getActList", kActs);
    auto t = tiles();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0]->activityId, 7);
    EXPECT_EQ(t[0]->topic, "音樂節");
    EXPECT_EQ(t[1]->activityId, 8);
    EXPECT_EQ(*t[1]->color, (engine::Color{0.5f, 0.5f, 0.5f, 0.7f}));  // no colour text: grey
    EXPECT_EQ(t[2]->center.x, -0.51f);
}

// missionList says whether getMsnList must go out: for the hexMain board, not for an activity with
// a scene of its own.
struct ActivityCase {
    int id;
    const char* scene;
    bool missionList;
};
void PrintTo(const ActivityCase& c, std::ostream* os) { *os << "act" << c.id << "_" << c.scene; }

class SelectActivityById : public FlowTest, public ::testing::WithParamInterface<ActivityCase> {};

TEST_P(SelectActivityById, LoadsTheActivitysSceneAndFetchesMissionsOnlyForTheBoard) {
    auto c = GetParam();
    auto& gm = startSignedIn();
    answer("checkAppVersion", versionAnswer("1.0", 0));
    answer("getActList", kActs);
    gm.SelectActivity(c.id);
    EXPECT_EQ(gm.state, KestState::Activity);
    EXPECT_EQ(gm.selectActId, c.id);
    EXPECT_EQ(gm.actInfo->act_scene, c.scene);
    EXPECT_TRUE(log.has("GM: select activity: " + std::to_string(c.id)));
    EXPECT_TRUE(log.has(std::string("act scene: ") + c.scene));
    // Looked at before a frame runs, while the tiles of the old scene still exist.
    for (auto* t : tiles()) EXPECT_EQ(t->flyAways, 1);
    world.stepFrames(2);
    EXPECT_EQ(loaded.back(), c.scene);
    EXPECT_EQ(http.countSent("getMsnList?app_version=2&act_id=" + std::to_string(c.id)), c.missionList ? 1 : 0);
    EXPECT_EQ(http.countSent("getMemActInfo?act_id=" + std::to_string(c.id)), 1);
    EXPECT_EQ(http.countSent("getActInfo?act_id=" + std::to_string(c.id)), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectActivityById,
                         ::testing::Values(ActivityCase{7, "hexMain", true}, ActivityCase{8, "ActivityMice", false}));

TEST_F(FlowTest, KeeperAndRewardFallThroughWhenTheMissionHasNone) {
    auto& gm = startSignedIn();
    // Stands in for a getMsnInfo answer; a default mission has neither keeper nor reward.
    gm.msnInfo = net::mission{};
    gm.msnInfo->keeper.push_back({.kpr_type = "question"});
    gm.SelectKeeper();
    EXPECT_TRUE(log.has("keeper_scene: keeper_question"));
    world.stepFrames(2);
    EXPECT_EQ(loaded.back(), "keeper_question");
    EXPECT_EQ(gm.state, KestState::Keeper);

    gm.msnInfo->keeper.clear();
    // One call runs through the chain: no keeper, so reward; no reward, so Main. The scene follows
    // in the frames after.
    gm.SelectKeeper();
    EXPECT_TRUE(log.has("no keeper, goto reward: "));
    EXPECT_TRUE(log.has("no reward, goto main"));
    EXPECT_EQ(gm.state, KestState::Main);
    world.stepFrames(2);
    EXPECT_EQ(loaded.back(), "hexMain");
}

TEST_F(FlowTest, EachKeeperKindOpensItsScreenAndAnUnknownOneNone) {
    const struct {
        const char* kind;
        const char* scene;  // null: none
    } cases[] = {{"question", "keeper_question"}, {"survey", "keeper_survey"}, {"mqtt", "keeper_mqtt"},
                 {"photo", "keeper_photo"},       {"Photo", nullptr},         {"quiz", nullptr}};
    auto& gm = startSignedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Cleared so that the comparison below sees this kind's loads alone.
        loaded.clear();
        gm.msnInfo = net::mission{};
        gm.msnInfo->keeper.push_back({.kpr_type = c.kind});
        gm.SelectKeeper();
        world.stepFrames(2);
        // Set even when no screen opens. Kinds are matched by case: photo opens one, Photo does
        // not.
        EXPECT_EQ(gm.state, KestState::Keeper);
        EXPECT_EQ(loaded, c.scene ? std::vector<std::string>{c.scene} : std::vector<std::string>{});
    }
}

TEST_F(FlowTest, OpeningTheMenuSendsTilesAwayAndClosingRefetchesByStage) {
    auto& gm = startSignedIn();
    answer("checkAppVersion", versionAnswer("1.0", 0));
    answer("getActList", kActs);
    auto* menu = world.find("UserMenu")->get<engine::Animator>();
    gm.ToggleUserMenu();
    EXPECT_TRUE(menu->getBool("Open"));
    for (auto* t : tiles()) EXPECT_EQ(t->flyAways, 1);
    gm.ToggleUserMenu();
    EXPECT_FALSE(menu->getBool("Open"));
    // One request came after the version check, the second from closing the menu.
    EXPECT_EQ(http.countSent("getActList"), 2);

    // The stage decides what closing fetches; at Keeper a full open and close asks for neither
    // list.
    gm.state = KestState::Keeper;
    gm.ToggleUserMenu();
    gm.ToggleUserMenu();
    EXPECT_EQ(http.countSent("getActList"), 2);
    EXPECT_EQ(http.countSent("getMsnList"), 0);
}

TEST_F(FlowTest, SignOutKeepsTheCookie) {
    auto& gm = startSignedIn();
    facebook.loggedIn = true;
    world.find("UserMenu")->get<engine::Animator>()->setBool("Open", true);
    gm.FbLogout();
    EXPECT_FALSE(world.find("UserMenu")->get<engine::Animator>()->getBool("Open"));
    EXPECT_EQ(facebook.logOutCalls, 1);
    EXPECT_TRUE(log.has("FB Logout"));
    world.stepFrames(2);
    EXPECT_EQ(loaded.back(), "login");
    // Sign-out ends the Facebook session; the cookie that start-up reads is left alone.
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=abc");
}

TEST_F(FlowTest, UpdateButtonOpensTheLink) {
    auto& gm = startSignedIn();
    gm.updateUrl = "https://example.com/app";
    gm.VisitAppUpdateWeb();
    EXPECT_EQ(system.opened, (std::vector<std::string>{"https://example.com/app"}));
}

TEST_F(FlowTest, AnUpdatePageThatCannotBeOpenedIsSaidOnTheControl) {
    auto& gm = startSignedIn();
    auto& button = world.find("update")->add<engine::Button>();
    button.label = "有新版本，請更新";
    system.opens = false;
    gm.VisitAppUpdateWeb();
    // A second failed press must not add the message again.
    gm.VisitAppUpdateWeb();
    EXPECT_EQ(button.label, "有新版本，請更新\n無法開啟更新頁面，請稍後再試");
}
