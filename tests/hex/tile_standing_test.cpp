// Mission tiles on the board say where the member stands: done, locked, not open yet, ended.
#include "hex_fixture.hpp"
#include "zone_fixture.hpp"

namespace kest::testing {
namespace {

using namespace std::chrono;

// Builds mission tiles through the game manager and reads back their countdown line, lock mark and
// title. The fixture fixes the zone and sets the world's clock to 08:57:57 on 24 December 2026, so
// each start and end string lies at a known distance from now. Tests set gm.firstMsnDone before
// boardTile makes the tile, then compare what it shows.
class TileStanding : public HexTest {
protected:
    FixedZone zone;

    TileStanding() {
        gm.firstMsnId = 1;
        gm.firstMsnTitle = "報到";
        world.useManualClock(FixedZone::at(2026, 12, 24, 8, 57, 57));
    }

    // The board's tile of `msn`, made as the mission list makes it.
    hex::HexBehaviour& boardTile(const net::mission& msn) {
        // One frame passes before the search. The tag alone does not tell which tile is meant, so
        // the mission id decides, and a miss throws instead of returning a bad reference.
        gm.object().start(gm.CreateHex(0, msn));
        world.step(1.f / 64);
        for (engine::SceneObject* t : world.findWithTag("hex"))
            if (auto* h = t->get<hex::HexBehaviour>(); h && h->missionId == msn.msn_id) return *h;
        throw std::runtime_error("no tile for mission " + std::to_string(msn.msn_id));
    }
    static bool locked(hex::HexBehaviour& tile) { return tile.lockMark->activeSelf(); }
};

TEST_F(TileStanding, EachMissionTileSaysDoneLockedOpeningOrEnded) {
    // With the clock at 08:57:57, a start at 10:00:00 leaves 01:02:03, and an end at 08:30:00 is
    // already past. Times that cannot be read give an empty line and no lock.
    struct Case {
        const char* name;
        int msnId, completed, firstDone;
        const char* start;
        const char* end;
        const char* line;
        bool lock;
    } cases[] = {
        {"done", 5, 2, 1, "2026-12-24 08:00:00", "2027-01-01", "✓ 已完成", false},
        {"done, though the first mission is not", 6, 1, 0, "2026-12-24 08:00:00", "2027-01-01", "✓ 已完成", false},
        {"the first mission done is the member screen", 1, 1, 1, "", "", "", false},
        {"locked behind the first mission", 7, 0, 0, "2026-12-24 08:00:00", "2027-01-01", "", true},
        {"the first mission itself is open", 1, 0, 0, "2026-12-24 08:00:00", "2027-01-01", "", false},
        {"not open yet", 8, 0, 1, "2026-12-24 10:00:00", "2027-01-01", "01:02:03 後開始", false},
        {"open", 9, 0, 1, "2026-12-24 08:00:00", "2027-01-01", "", false},
        {"ended", 10, 0, 1, "2026-12-24 08:00:00", "2026-12-24 08:30:00", "任務期限已過", false},
        {"times unreadable", 11, 0, 1, "soon", "later", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gm.firstMsnDone = c.firstDone;
        net::mission msn;
        msn.msn_id = c.msnId;
        msn.msn_name = "任務";
        msn.mem_complete_times = c.completed;
        msn.msn_start_time = c.start;
        msn.msn_end_time = c.end;
        auto& tile = boardTile(msn);
        EXPECT_EQ(tile.countdown->text, c.line);
        EXPECT_EQ(locked(tile), c.lock);
        EXPECT_EQ(tile.topicText->text, "任務") << "the title stays beside the mark";
        // Id 1 occurs in two cases, so the old tile must be gone before the next search or
        // boardTile could return it.
        world.destroy(tile.object());
        world.step(1.f / 64);
    }
}

TEST_F(TileStanding, TheBoardCountsDownToTheStartAndThenClearsTheLine) {
    gm.firstMsnDone = 1;
    net::mission msn;
    msn.msn_id = 4;
    msn.msn_start_time = "2026-12-24 08:58:00";
    msn.msn_end_time = "2027-01-01";
    auto& tile = boardTile(msn);
    EXPECT_EQ(tile.countdown->text, "00:00:03 後開始");
    world.stepSeconds(1);
    EXPECT_EQ(tile.countdown->text, "00:00:02 後開始");
    // The start was 3 s away; 1 s and then 2.1 s make 3.1 s, just past it, so the line must be
    // empty.
    world.stepSeconds(2.1);
    EXPECT_EQ(tile.countdown->text, "");
}

}  // namespace
}  // namespace kest::testing
