/*
 * Checks what the controller does with the server's answers after an activity is chosen: mission
 * lists, mission routing, the member record, activity details and pictures. A test signs in, calls
 * a Select method, which sends its requests at once, and then answers them in an order of its
 * choosing, running frames in between for scene changes and hand-over. An answer that no longer
 * fits the current choice is logged and dropped.
 */
#include "flow_fixture.hpp"

using namespace kest;
using flow::KestState;
using kest::testing::FakeHttp;
using kest::testing::FlowTest;

namespace {

// The argument is the completion count of mission 3, the first in the list; the controller copies
// that entry's id, count and title into its firstMsn fields.
std::string missionList(int firstCompleted) {
    return R"({"retCode":0,"response":"","data":[
        {"msn_id":3,"msn_name":"報到","mem_complete_times":)" + std::to_string(firstCompleted) + R"(},
        {"msn_id":4,"msn_name":"問答","mem_complete_times":0}]})";
}

}  // namespace

class Fetching : public FlowTest {
protected:
    // Two frames let the scene change finish before the list arrives. The version check stays
    // unanswered; answer() picks requests by address, so it is not in the way. The controller
    // outlives the scene change, so the reference stays good.
    flow::GameManager& intoActivity(int firstCompleted) {
        auto& gm = startSignedIn();
        gm.SelectActivity(7);
        world.stepFrames(2);
        answer("getMsnList", missionList(firstCompleted));
        return gm;
    }
};

TEST_F(Fetching, FirstMissionNotDoneKeepsItsTitle) {
    auto& gm = intoActivity(0);
    EXPECT_EQ(gm.firstMsnId, 3);
    EXPECT_EQ(gm.firstMsnDone, 0);
    EXPECT_EQ(gm.firstMsnTitle, "報到");
    ASSERT_EQ(tiles().size(), 2u);
    EXPECT_EQ(tiles()[0]->topic, "報到");
}

TEST_F(Fetching, FirstMissionDoneBecomesTheMemberScreenTile) {
    auto& gm = intoActivity(2);
    // A count above 0 replaces the title of the first mission, in the field and on its tile; the
    // second tile keeps its name.
    EXPECT_EQ(gm.firstMsnTitle, "積分查詢 獎品兌換");
    EXPECT_EQ(tiles()[0]->topic, "積分查詢 獎品兌換");
    EXPECT_EQ(tiles()[1]->topic, "問答");
}

TEST_F(Fetching, AnEmptyMissionListKeepsTheFirstMissionFields) {
    auto& gm = intoActivity(1);
    // Sends a second getMsnList, the only one still waiting. Its empty list leaves the board
    // without tiles but keeps id 3 and count 1 from the first list.
    gm.SelectActivity();
    world.stepFrames(2);
    answer("getMsnList", R"({"retCode":0,"response":"","data":[]})");
    EXPECT_EQ(gm.firstMsnId, 3);
    EXPECT_EQ(gm.firstMsnDone, 1);
    EXPECT_TRUE(tiles().empty());
}

// mission is the data of the getMsnInfo answer, firstCompleted the count of mission 3 in the list
// before it, state and scene the expected outcome.
struct RouteCase {
    const char* name;
    const char* mission;
    int firstCompleted;
    KestState state;
    const char* scene;
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class MissionRouting : public Fetching, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(MissionRouting, TheFirstRuleThatHoldsDecides) {
    auto c = GetParam();
    auto& gm = intoActivity(c.firstCompleted);
    gm.SelectMission(3);
    // Set by the call itself, before the answer; rows that end in MissionNotBegin keep it.
    EXPECT_EQ(gm.state, KestState::MissionNotBegin);
    answer("getMsnInfo?msn_id=3", std::string(R"({"retCode":0,"response":"","data":)") + c.mission + "}");
    EXPECT_EQ(gm.state, c.state);
    world.stepFrames(2);
    EXPECT_EQ(loaded.back(), c.scene);
}

// post has count 0 like never, yet opens WebView, so the type is looked at before the count. first
// is mission 3, the head of the list, and opens UserInfo; other is answered as mission 9, though 3
// was selected, and opens Reward.
INSTANTIATE_TEST_SUITE_P(
    Table, MissionRouting,
    ::testing::Values(
        RouteCase{"post", R"({"msn_id":3,"msn_type":"post","mem_complete_times":0})", 0, KestState::Reward, "WebView"},
        RouteCase{"never", R"({"msn_id":3,"mem_complete_times":0})", 0, KestState::MissionNotBegin, "Mission"},
        RouteCase{"unknownType", R"({"msn_id":3,"msn_type":"quiz","mem_complete_times":0})", 0,
                  KestState::MissionNotBegin, "Mission"},
        RouteCase{"first", R"({"msn_id":3,"mem_complete_times":1})", 1, KestState::Redeem, "UserInfo"},
        RouteCase{"other", R"({"msn_id":9,"mem_complete_times":2})", 1, KestState::Reward, "Reward"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fetching, MemberAnswerWithoutRecordClearsTheStoredOne) {
    auto& gm = startSignedIn();
    prefs.values["mbrInfo"] = "old";
    gm.SelectActivity(7);
    EXPECT_EQ(http.pending("getMemActInfo")->request.headers, (platform::HeaderList{{"COOKIE", "laravel_session=abc"}}));
    answer("getMemActInfo?act_id=7", R"({"retCode":0,"response":"","data":{"mbrInfo":"","tags":{"gold":4}}})");
    EXPECT_FALSE(gm.mbrInfo.has_value());
    EXPECT_EQ(prefs.values["mbrInfo"], "");
    EXPECT_EQ(gm.svrMbrInfo->data.tags.gold, 4);
    // The answer has no level object, so its default of 0 is read.
    EXPECT_EQ(gm.svrMbrInfo->data.level.level, 0);
}

TEST_F(Fetching, MemberRecordIsReadAndStoredUnchanged) {
    auto& gm = startSignedIn();
    gm.SelectActivity(7);
    const std::string inner = R"({"actId":7,"msnId":3,"isSuccess":true,"msg":"","data":{"username":"陳","cellphone":"","group":"A"}})";
    std::string body = R"({"retCode":0,"response":"","data":{"mbrInfo":)";
    body += "\"" + [&] {
        std::string escaped;
        // The record travels as JSON text inside a JSON string. It holds no backslash, so escaping
        // the quotes is enough; multi-byte characters pass through byte by byte.
        for (char c : inner) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        return escaped;
    }() + "\"}}";
    answer("getMemActInfo", body);
    ASSERT_TRUE(gm.mbrInfo.has_value());
    EXPECT_EQ(gm.mbrInfo->data.username, "陳");
    // Byte for byte: the text is stored as it came, not rebuilt from the parsed fields.
    EXPECT_EQ(prefs.values["mbrInfo"], inner);
}

TEST_F(Fetching, AnAnswerWhoseMemberRecordIsUnreadableAppliesNothing) {
    auto& gm = startSignedIn();
    prefs.values["mbrInfo"] = "old";
    gm.SelectActivity(7);
    // The outer JSON is good and gold readable, but with a broken inner record none of it may be
    // applied, and the stored record stays.
    answer("getMemActInfo", R"({"retCode":0,"response":"","data":{"mbrInfo":"{broken","tags":{"gold":4}}})");
    EXPECT_FALSE(gm.svrMbrInfo.has_value());
    EXPECT_FALSE(gm.mbrInfo.has_value());
    EXPECT_EQ(prefs.values["mbrInfo"], "old");
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("GM: the member answer holds an unreadable member record"), std::string::npos)
        << log.errors()[0];
    world.stepSeconds(3);
    EXPECT_EQ(http.countSent("getMemActInfo"), 1) << "an unreadable answer is not asked for again";
}

TEST_F(Fetching, AFailedPictureLeavesTheBackgroundButReplacesTheActivity) {
    auto& gm = startSignedIn();
    gm.SelectActivity(7);
    world.stepFrames(2);
    answer("getActInfo?act_id=7", R"({"retCode":0,"response":"","data":{"act_id":7,"act_brief":"簡介","act_image":"http://pics/a.png"}})");
    EXPECT_EQ(gm.actInfo->act_brief, "簡介");
    EXPECT_TRUE(log.has("GM: actInfo 簡介"));
    auto* pic = http.pending("http://pics/a.png");
    ASSERT_NE(pic, nullptr);
    // Pictures lie on another host, which does not get the session cookie.
    EXPECT_TRUE(pic->request.headers.empty());
    http.answer(pic->id, FakeHttp::failure("404 Not Found", 404));
    world.step(1.f / 60);
    EXPECT_TRUE(log.has("www error 404 Not Found"));
    // The details, applied a step earlier, stay; a failed picture is not asked for again, as the
    // three seconds below show.
    EXPECT_EQ(gm.newBg, nullptr);
    world.stepSeconds(3);
    EXPECT_EQ(http.countSent("http://pics/a.png"), 1);
}

TEST_F(Fetching, AQuickAnswerLandsItsTilesInTheNewScene) {
    auto& gm = startSignedIn();
    gm.SelectActivity(7);
    // Handed over without running a frame, so the list is ready while the old scene still stands;
    // its tiles must be there after the load.
    http.answer(http.pending("getMsnList")->id, FakeHttp::ok(missionList(0)));  // before the scene changes
    world.stepFrames(4);
    EXPECT_EQ(loaded.back(), "hexMain");
    EXPECT_EQ(tiles().size(), 2u);
}

TEST_F(Fetching, AMissionListThatComesAfterAnotherActivityWasChosenIsDropped) {
    auto& gm = startSignedIn();
    gm.SelectActivity(7);
    world.stepFrames(2);
    gm.SelectActivity(8);  // chosen before the list of activity 7 has come
    world.stepFrames(2);
    http.answer(http.pending("getMsnList?app_version=2&act_id=8")->id,
                FakeHttp::ok(R"({"retCode":0,"response":"","data":[{"msn_id":15,"msn_name":"燈海","mem_complete_times":0}]})"));
    world.stepFrames(2);
    // Had this list been applied, firstMsnId would read 3 and firstMsnDone 1.
    http.answer(http.pending("getMsnList?app_version=2&act_id=7")->id, FakeHttp::ok(missionList(1)));  // activity 7's, late
    world.stepFrames(2);
    EXPECT_TRUE(log.has("GM: the mission list of activity 7 came after activity 8 was chosen; it is dropped"));
    EXPECT_EQ(gm.firstMsnId, 15);
    EXPECT_EQ(gm.firstMsnDone, 0);
    EXPECT_EQ(gm.firstMsnTitle, "燈海");
    ASSERT_EQ(tiles().size(), 1u);
    EXPECT_EQ(tiles()[0]->topic, "燈海");
}

// An answer for activity 7 that comes after the user chose activity 8 or went back to the main
// board is dropped with a log line, whether the activity's details or its picture came late; one
// that comes while activity 7 is still chosen is applied.
struct LateCase {
    const char* name;
    void (*moveOn)(flow::GameManager&);  // what the user does before the answer; null: nothing
    bool pictureLate;                    // the details come in time, the picture late
    const char* logLine;                 // null: the answer is applied
};
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateActivityAnswer : public Fetching, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateActivityAnswer, IsDroppedOnceTheUserMovedOn) {
    const LateCase c = GetParam();
    auto& gm = startSignedIn();
    gm.SelectActivity(7);
    world.stepFrames(2);
    const auto moveOn = [&] {
        if (!c.moveOn) return;
        c.moveOn(gm);
        world.stepFrames(2);
    };
    // The user moves on either here, before the details, or further down, between the picture's
    // request and its answer. For inTime the call changes nothing.
    if (!c.pictureLate) moveOn();
    answer("getActInfo?act_id=7",
           R"({"retCode":0,"response":"","data":{"act_id":7,"act_brief":"七的簡介","act_icon":"#102030","act_image":"http://pics/seven.ppm"}})");
    // inTime gives true by its missing log line, the picture rows by pictureLate; the rows whose
    // details come late give false.
    const bool detailsApplied = !c.logLine || c.pictureLate;
    EXPECT_EQ(gm.actInfo && gm.actInfo->act_brief == "七的簡介", detailsApplied);
    auto* picture = http.pending("http://pics/seven.ppm");
    ASSERT_EQ(picture != nullptr, detailsApplied) << "the picture is asked for only with details applied";
    if (picture) {
        if (c.pictureLate) moveOn();
        // A one-pixel binary PPM: 11 header bytes and 3 colour bytes make 14. With its length
        // given, the data would survive a zero byte.
        http.answer(picture->id, FakeHttp::ok(std::string("P6\n1 1\n255\n\x10\x20\x30", 14)));
        world.stepFrames(3);  // the decoded picture comes back through the hand-over queue
    }
    EXPECT_EQ(gm.newBg != nullptr, !c.logLine);
    EXPECT_EQ(gm.msnBgImage != nullptr, !c.logLine);
    if (c.logLine) {
        EXPECT_TRUE(log.has(c.logLine));
    }
    // A dropped answer is an ordinary event, not an error.
    EXPECT_TRUE(log.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LateActivityAnswer,
    ::testing::Values(
        LateCase{"inTime", nullptr, false, nullptr},
        LateCase{"anotherActivity", [](flow::GameManager& gm) { gm.SelectActivity(8); }, false,
                 "GM: the activity info of activity 7 came after activity 8 was chosen; it is dropped"},
        LateCase{"mainBoard", [](flow::GameManager& gm) { gm.SelectMain(); }, false,
                 "GM: the activity info of activity 7 came after the main board was chosen; it is dropped"},
        LateCase{"mainBoardThenAFailedRequest",
                 [](flow::GameManager& gm) {
                     gm.SelectMain();
                     // The expected line still names the main board, so the late check may not go
                     // by state.
                     gm.state = KestState::Error;  // as a failed try of any request sets it
                 },
                 false, "GM: the activity info of activity 7 came after the main board was chosen; it is dropped"},
        LateCase{"pictureAfterAnotherActivity", [](flow::GameManager& gm) { gm.SelectActivity(8); }, true,
                 "GM: the activity picture of activity 7 came after activity 8 was chosen; it is dropped"},
        LateCase{"pictureAfterMainBoard", [](flow::GameManager& gm) { gm.SelectMain(); }, true,
                 "GM: the activity picture of activity 7 came after the main board was chosen; it is dropped"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fetching, AMissionListThatComesAfterTheMainBoardWasChosenIsDropped) {
    auto& gm = startSignedIn();
    gm.SelectActivity(7);
    world.stepFrames(2);
    gm.SelectMain();
    world.stepFrames(2);
    answer("getMsnList?app_version=2&act_id=7", missionList(1));
    world.stepFrames(2);
    EXPECT_TRUE(log.has("GM: the mission list of activity 7 came after the main board was chosen; it is dropped"));
    // No list was applied before, so the field has its starting value; the late one would have
    // made it 3.
    EXPECT_EQ(gm.firstMsnId, 0);
    EXPECT_TRUE(tiles().empty()) << "no mission tile lands on the main board";
}
