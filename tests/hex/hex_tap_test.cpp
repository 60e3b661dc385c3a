// A tap on a tile opens what it stands for, by the navigation stage.
#include "hex_fixture.hpp"

namespace kest::testing {
namespace {

using flow::KestState;

// One tap: the stage and mission it happens in, and the operation expected from the controller.
struct Tap {
    KestState stage;
    int missionId;
    const char* triggerType;  // null: the mission has no trigger group
    const char* contentType;
    const char* selected;     // the controller's log line for the operation; null: none
};

// What the controller logged for Select… operations since `from`.
std::vector<std::string> selections(const LogCapture& log, std::size_t from) {
    // The log keeps the lines of earlier rounds, so the search starts at the given position. Both
    // spellings of the verb are matched, because the line for the main page has a capital S.
    std::vector<std::string> out;
    auto lines = log.lines();
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind("GM: select", 0) == 0 || lines[i].rfind("GM: Select", 0) == 0) out.push_back(lines[i]);
    return out;
}

// The stage is looked at first: Main opens the tile's activity, Activity its mission, and Redeem
// the user page. The trigger type counts in the Mission stage, and for a "qrcode" trigger the
// content type decides as well. A mission id of -1 stands for the way back, to Main from an
// activity and to the activity from a mission.
TEST_F(HexTest, TapActsByStageAndTrigger) {
    const Tap taps[] = {
        {KestState::Main, 3, nullptr, "", "GM: select activity: 5"},
        {KestState::Activity, 3, nullptr, "", "GM: select mission: 3"},
        {KestState::Redeem, 3, nullptr, "", "GM: select UserInfo"},
        {KestState::MissionNotBegin, 3, "button", "", nullptr},
        {KestState::Mission, 3, "button", "", "GM: select keeper"},
        {KestState::Mission, 3, "ar", "", "GM: select trigger"},
        {KestState::Mission, 3, "ar_video", "", "GM: select trigger video"},
        {KestState::Mission, 3, "qrcode", "api", "GM: select trigger qr api"},
        {KestState::Mission, 3, "qrcode", "matching", "GM: select trigger qr matching"},
        {KestState::Mission, 3, "qrcode", "gps", nullptr},
        {KestState::Mission, 3, "beacon", "", nullptr},
        {KestState::Mission, 3, nullptr, "", nullptr},
        {KestState::Activity, -1, nullptr, "", "GM: Select Main"},
        {KestState::Mission, -1, nullptr, "", "GM: select activity: 1"},
    };
    for (const auto& tap : taps) {
        SCOPED_TRACE("stage " + std::to_string(int(tap.stage)) + " mission " + std::to_string(tap.missionId) + " " +
                     (tap.triggerType ? tap.triggerType : "no trigger") + " " + tap.contentType);
        // The tile carries activity 5 while the controller has activity 1 selected, so the number
        // in the log tells which of the two was used: 5 when opening from Main, 1 when going back
        // from a mission.
        auto& t = restingTile(tap.missionId, 5);
        net::mission msn;
        // The keeper is there in every round, so a row that expects no operation is not passing
        // for want of one.
        msn.keeper.push_back({.kpr_type = "question"});
        if (tap.triggerType) {
            net::trigger trigger;
            trigger.tgr_type = tap.triggerType;
            trigger.tgr_content.type = tap.contentType;
            msn.trigger.push_back({{trigger}});
        }
        gm.msnInfo = msn;
        gm.selectActId = 1;
        // Set again for each round, since the tap before may have moved the controller to another
        // stage.
        gm.state = tap.stage;
        // Taken just before the press, so that lines from the set-up are left out.
        const std::size_t from = log.lines().size();
        press(&t.object(), &t.object());
        EXPECT_TRUE(log.has(tap.missionId < 0 ? "select msnId " + std::to_string(tap.missionId)
                                              : "select msnId >=0 " + std::to_string(tap.missionId)));
        auto selected = selections(log, from);
        // The whole list is compared, so a second operation from the same tap would fail too.
        if (tap.selected) EXPECT_EQ(selected, std::vector<std::string>{tap.selected});
        else EXPECT_TRUE(selected.empty()) << selected.front();
        world.destroy(t.object());
        world.step(1.f / 60);
    }
}

TEST_F(HexTest, OnlyTheReleaseOverATileCountsAsATap) {
    auto& t = restingTile(3);
    auto& elsewhere = world.create("elsewhere");
    gm.state = KestState::Activity;
    const float restY = t.object().localPosition.y;

    // Pressing lowers the tile by 0.1, and a release elsewhere neither raises it again nor selects
    // anything.
    press(&t.object(), &elsewhere);
    EXPECT_NEAR(t.object().localPosition.y, restY - 0.1f, 1e-6f);
    EXPECT_FALSE(log.hasPrefix("select msnId"));

    // The reverse case: the pointer goes down elsewhere and comes up over the tile. That release
    // alone raises the tile to its resting height and opens the mission, so where the press began
    // does not matter.
    press(&elsewhere, &t.object());
    EXPECT_NEAR(t.object().localPosition.y, restY, 1e-6f);
    EXPECT_TRUE(log.has("select msnId >=0 3"));
    EXPECT_TRUE(log.has("GM: select mission: 3"));
}

}  // namespace
}  // namespace kest::testing
