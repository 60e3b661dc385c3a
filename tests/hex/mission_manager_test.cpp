// The mission panel: set-up, countdown, level decoration and background picture, in the real
// "Mission" scene.
#include "hex/mission_manager.hpp"

#include "hex_fixture.hpp"
#include "scenes/mission_scene.hpp"
#include "zone_fixture.hpp"

namespace kest::testing {
namespace {

using namespace std::chrono;
using flow::KestState;

// Starts from a started controller with a readable mission selected that is also the first mission
// and is marked done. Each test then changes just the fields it is about, before it opens the
// panel.
class MissionPanelTest : public HexTest {
protected:
    // Texts without an offset and the instants passed to openAt are both meant in this zone, so
    // the tests do not depend on the zone of the machine.
    FixedZone zone;

    MissionPanelTest() {
        // An empty scene to switch to, so that a test with several cases can drop one panel before
        // it builds the next.
        world.registerScene("Empty", [](engine::World&) {});
        auto& msn = gm.msnInfo.emplace();
        msn.msn_id = 2;
        msn.msn_name = "尋寶";
        msn.msn_content = "找到三個寶箱";
        msn.msn_start_time = "2026-12-24 10:00:00";
        msn.msn_end_time = "2027-01-01 00:00:00";
        gm.actInfo.emplace().act_icon = "0.2, 0.4, 0.6";
        gm.selectMsnId = 2;
        gm.firstMsnId = 2;
        gm.firstMsnDone = 1;
        gm.firstMsnTitle = "報到";
        gm.state = KestState::MissionNotBegin;
    }

    // Builds the panel and starts it with the wall clock exactly at `now` in its first frame
    // (a frame of 1/64 s keeps the clock's arithmetic exact).
    void openAt(system_clock::time_point now) {
        // The clock is set back by exactly one frame, 15625 microseconds, and the step below
        // brings it to the wanted instant.
        world.useManualClock(now - microseconds(15625));
        scenes::buildMissionScene(world);
        world.step(1.f / 64);
    }

    // Looked up by name on each call, because the tile is rebuilt with the scene; a reference kept
    // across a scene change would dangle.
    hex::HexBehaviour& tile() { return *world.find("MissionHex")->get<hex::HexBehaviour>(); }
    std::string line() { return tile().countdown->text; }
};

// One opening of the panel: the clock, the mission's times and the first mission's state go in;
// the label text and the resulting stage are expected back.
struct Opening {
    const char* name;
    system_clock::time_point now;
    const char* start;
    const char* end;
    int firstDone, selected;
    const char* shown;
    KestState stage;
};

// Seconds are cut and not rounded, so 59.7 s shows 00:00:59, and hours run past 24: four days and
// four hours show 100:00:00. An unreadable end counts as already over, while an unreadable start
// shows nothing and keeps the mission closed. An unfinished first mission blocks the others but
// not itself, which is why selecting 2 still counts down and selecting 5 names the first mission.
TEST_F(MissionPanelTest, OpeningShowsCountdownOrStatus) {
    const auto morning = FixedZone::at(2026, 12, 24, 8, 57, 54.6);
    const Opening cases[] = {
        {"1 h 2 min 5.4 s", morning, "2026-12-24 10:00:00", "2027-01-01", 1, 2, "01:02:05", KestState::MissionNotBegin},
        {"59.7 s", FixedZone::at(2026, 12, 24, 9, 59, 0.3), "2026-12-24 10:00:00", "2027-01-01", 1, 2, "00:00:59",
         KestState::MissionNotBegin},
        {"100 h", FixedZone::at(2026, 12, 24, 10, 0, 0), "2026/12/28 14:00", "2027-01-01", 1, 2, "100:00:00",
         KestState::MissionNotBegin},
        {"first mission not done, it is this one", morning, "2026-12-24 10:00:00", "2027-01-01", 0, 2, "01:02:05",
         KestState::MissionNotBegin},
        {"started", morning, "2026-12-24T08:00:00", "2027-01-01", 1, 2, "", KestState::Mission},
        {"expired", morning, "2026-12-24 08:00:00", "2026-12-24 08:30:00", 1, 2, "任務期限已過",
         KestState::MissionNotBegin},
        {"end with a zone", morning, "2026-12-24T02:00:00Z", "2099-01-01T00:00:00Z", 1, 2, "01:02:05",
         KestState::MissionNotBegin},
        {"end unreadable", morning, "2026-12-24 08:00:00", "", 1, 2, "任務期限已過", KestState::MissionNotBegin},
        {"first mission not done, another one", morning, "2026-12-24 08:00:00", "2027-01-01", 0, 5, "請先完成：報到",
         KestState::MissionNotBegin},
        {"start unreadable", morning, "tomorrow", "2027-01-01", 1, 2, "", KestState::MissionNotBegin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gm.msnInfo->msn_start_time = c.start;
        gm.msnInfo->msn_end_time = c.end;
        gm.firstMsnDone = c.firstDone;
        gm.selectMsnId = c.selected;
        // Reset for each case, because the one that has started moves the controller on to
        // Mission.
        gm.state = KestState::MissionNotBegin;
        openAt(c.now);
        EXPECT_EQ(line(), c.shown);
        EXPECT_EQ(gm.state, c.stage);
        // The button and the countdown label take turns: in each case exactly one of them is
        // active, depending on whether the mission has begun.
        EXPECT_EQ(tile().beginButton->activeSelf(), c.stage == KestState::Mission);
        EXPECT_EQ(tile().countDown->activeSelf(), c.stage != KestState::Mission);
        // Removes this panel, so that the lookups by name in the next case find the new one.
        world.loadSceneNow("Empty");
    }
}

TEST_F(MissionPanelTest, AnUnreadableTimeIsLoggedWithWhatTakesItsPlace) {
    // The default start still lies ahead at this time, so the expired text shows that the end is
    // judged before the countdown.
    gm.msnInfo->msn_end_time = "someday";
    openAt(FixedZone::at(2026, 12, 24, 8, 0, 0));
    EXPECT_EQ(line(), "任務期限已過");
    EXPECT_TRUE(log.has("MissionManager: cannot read the end time \"someday\"; the mission counts as ended")) << log.all();
}

TEST_F(MissionPanelTest, CountdownTicksEverySecondThenBegins) {
    // The start lies 2.4 s ahead. The label shows 2, 1 and 0 as 2.4, 1.4 and 0.4 s remain, and the
    // mission begins at the tick after that, not as soon as the label reads zero.
    gm.msnInfo->msn_start_time = "2026-12-24 08:57:57";
    openAt(FixedZone::at(2026, 12, 24, 8, 57, 54.6));
    EXPECT_EQ(line(), "00:00:02");
    world.stepSeconds(1);
    EXPECT_EQ(line(), "00:00:01");
    world.stepSeconds(1);
    EXPECT_EQ(line(), "00:00:00");  // 0.4 s left
    EXPECT_EQ(gm.state, KestState::MissionNotBegin);
    world.stepSeconds(1);
    EXPECT_EQ(gm.state, KestState::Mission);
    EXPECT_TRUE(tile().beginButton->activeInHierarchy());
}

TEST_F(MissionPanelTest, SetUpFillsTheTileAndClearsTheAnswer) {
    // An answer left from an earlier mission must be gone once the panel opens.
    gm.msnAnswer = "old answer";
    openAt(FixedZone::at(2026, 12, 24, 8, 0, 0));
    EXPECT_EQ(gm.msnAnswer, "");
    EXPECT_EQ(tile().topicText->text, "尋寶");
    EXPECT_EQ(tile().description->text, "找到三個寶箱");
    expectColor(tile().majorCol, {0.2f, 0.4f, 0.6f, 0.7f});
}

TEST_F(MissionPanelTest, LevelShowsItsOwnPanelOnly) {
    // There are six panels, 0 to 5. Level 7 and a missing member record both expect -1, which
    // matches no panel, so all six must be hidden.
    const std::pair<std::optional<int>, int> cases[] = {{3, 3}, {0, 0}, {5, 5}, {7, -1}, {std::nullopt, -1}};
    for (auto [level, shown] : cases) {
        SCOPED_TRACE(level ? "level " + std::to_string(*level) : "no member record");
        // Cleared first, so that the last case really runs without a record and does not see the
        // level of the one before.
        gm.svrMbrInfo.reset();
        if (level) gm.svrMbrInfo.emplace().data.level.level = *level;
        openAt(FixedZone::at(2026, 12, 24, 8, 0, 0));
        for (int p = 0; p < 6; ++p) EXPECT_EQ(world.find("Panel" + std::to_string(p))->activeSelf(), p == shown) << p;
        world.loadSceneNow("Empty");
    }
}

TEST_F(MissionPanelTest, WithoutPictureAddressNothingIsDownloaded) {
    auto kept = std::make_shared<engine::Picture>();
    gm.msnBgImage = kept;
    // The controller has already been started and may have sent requests of its own, so the count
    // is compared with this value and not with zero.
    const auto before = http.sent.size();
    openAt(FixedZone::at(2026, 12, 24, 8, 0, 0));
    world.stepFrames(3);
    EXPECT_EQ(http.sent.size(), before);
    // The same picture object must still be held: without an address the earlier background is
    // kept and not cleared.
    EXPECT_EQ(gm.msnBgImage, kept);
}

TEST_F(MissionPanelTest, PictureCrossFadesOntoTheBackground) {
    gm.msnInfo->msn_image = "http://pics/treasure.ppm";
    gm.msnBgImage = std::make_shared<engine::Picture>();
    openAt(FixedZone::at(2026, 12, 24, 8, 0, 0));
    EXPECT_TRUE(log.has("image url: <http://pics/treasure.ppm>"));
    // With an address, the earlier picture is dropped as soon as the panel opens, before any
    // answer has come.
    EXPECT_EQ(gm.msnBgImage, nullptr);
    auto* sent = http.pending("treasure");
    ASSERT_NE(sent, nullptr);
    // The picture is fetched without headers, so the session cookie is not sent along.
    EXPECT_TRUE(sent->request.headers.empty());
    http.answer(sent->id, FakeHttp::ok(std::string("P6\n1 1\n255\n\x10\x20\x30", 14)));
    world.step(1.f / 60);
    world.step(1.f / 60);  // the decoded picture comes back through the hand-over queue

    auto& panel = *world.find("MissionPanel")->get<engine::Image>();
    ASSERT_NE(gm.msnBgImage, nullptr);
    EXPECT_EQ(gm.msnBgImage->width, 1);
    // The old background fades out first. After about 0.3 s the new picture is already in place
    // but almost transparent, which hides the swap, and by 0.65 s it has faded in fully.
    world.stepSeconds(0.3);
    EXPECT_EQ(panel.picture, gm.msnBgImage);
    EXPECT_LT(panel.color.a, 0.1f);
    world.stepSeconds(0.35);
    EXPECT_FLOAT_EQ(panel.color.a, 1.f);
}

TEST_F(MissionPanelTest, PictureErrorIsLoggedAndTheBackgroundStays) {
    gm.msnInfo->msn_image = "http://pics/missing.png";
    openAt(FixedZone::at(2026, 12, 24, 8, 0, 0));
    // The request is answered with a failure; the panel must log it and leave both the stored
    // picture and the background empty.
    http.answer(http.pending("missing")->id, FakeHttp::failure("HTTP/1.1 404 Not Found", 404));
    world.stepSeconds(1);
    EXPECT_TRUE(log.has("www error HTTP/1.1 404 Not Found"));
    EXPECT_EQ(gm.msnBgImage, nullptr);
    EXPECT_EQ(world.find("MissionPanel")->get<engine::Image>()->picture, nullptr);
}

TEST_F(MissionPanelTest, BackReturnsToTheActivity) {
    openAt(FixedZone::at(2026, 12, 24, 8, 0, 0));
    world.findBehaviour<hex::MissionManager>()->BackToActivity();
    EXPECT_EQ(gm.state, KestState::Activity);
    // The selected activity is opened again by its id, so going back depends on the controller
    // still holding that id.
    EXPECT_TRUE(log.has("GM: select activity: " + std::to_string(gm.selectActId)));
}

}  // namespace
}  // namespace kest::testing
