// The board's tiles as the navigation controller makes them from the real template: places,
// starts and colours.
#include "hex_fixture.hpp"

namespace kest::testing {
namespace {

using engine::Color;
using engine::Vec3;

// One row of the grid. For most rows the start is about four times the centre, so the tile flies
// straight in along its own direction. Place 0 comes from y 2.7 instead, and 11 and 12 start at z
// 4.1223, where four times the centre would be about 3.533.
struct Place {
    int idx;
    Vec3 centre, start;
};

TEST_F(HexTest, FirstFifteenTilesStartAndRestAtTheirGridPlaces) {
    const Place places[] = {
        {0, {0, 0, 0}, {0, 2.7f, 0}},
        {1, {0.51f, 0, 0.2944f}, {2.04f, 0, 1.1778f}},
        {2, {-0.51f, 0, 0.2944f}, {-2.04f, 0, 1.1778f}},
        {3, {1.02f, 0, 0}, {4.08f, 0, 0}},
        {4, {-1.02f, 0, 0}, {-4.08f, 0, 0}},
        {5, {0, 0, -0.5889f}, {0, 0, -2.3556f}},
        {6, {0.51f, 0, -0.2944f}, {2.04f, 0, -1.1778f}},
        {7, {-0.51f, 0, -0.2944f}, {-2.04f, 0, -1.1778f}},
        {8, {1.02f, 0, -0.5889f}, {4.08f, 0, -2.3556f}},
        {9, {-1.02f, 0, -0.5889f}, {-4.08f, 0, -2.3556f}},
        {10, {0, 0, 0.5889f}, {0, 0, 2.3556f}},
        {11, {0.51f, 0, 0.8833f}, {2.04f, 0, 4.1223f}},
        {12, {-0.51f, 0, 0.8833f}, {-2.04f, 0, 4.1223f}},
        {13, {1.02f, 0, 0.5889f}, {4.08f, 0, 2.3556f}},
        {14, {-1.02f, 0, 0.5889f}, {-4.08f, 0, 2.3556f}},
    };
    for (const auto& p : places) {
        net::mission msn;
        // The offset of 100 keeps the mission id apart from the list position, so mixing up the
        // two would show in the last check.
        msn.msn_id = 100 + p.idx;
        gm.object().start(gm.CreateHex(p.idx, msn));
    }
    // The world is not stepped after the tiles are made, so they still stand at their starts. The
    // loop below pairs tile i with row i and therefore relies on the tiles being listed in the
    // order they were made.
    auto tiles = world.findBehaviours<hex::HexBehaviour>();
    ASSERT_EQ(tiles.size(), std::size(places));
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE("list position " + std::to_string(places[i].idx));
        EXPECT_LT(distance(tiles[i]->object().position(), places[i].start), 1e-4f);
        EXPECT_LT(distance(tiles[i]->centerPos, places[i].centre), 1e-4f);
        EXPECT_EQ(tiles[i]->missionId, 100 + places[i].idx);
    }
}

// One mission and the colours expected for its tile. The icon text holds red, green and blue, with
// or without spaces after the commas; the expected alpha is 0.7 whenever that text gives a colour.
struct Tint {
    const char* actIcon;
    int msnId, completeTimes;
    std::vector<std::string> types;
    std::optional<Color> tile;  // none: the template's colour stays
    bool greyTitle;
};

// The kinds shift single channels by 0.3. A concert raises red, and 0.9 becomes 1.2 without
// clamping; a mission without types raises green from 0.4 to 0.7; the exact spelling "servey"
// raises blue, while "survey" changes nothing. Mission 1 keeps the plain colour although it is a
// concert, and its title stays white even after three completions.
TEST_F(HexTest, MissionTilesAreTintedByTheirKind) {
    const Color grey{0.5f, 0.5f, 0.5f, 1}, white{1, 1, 1, 1};
    const Tint cases[] = {
        {"0.2,0.4,0.6", 1, 3, {"concert"}, Color{0.2f, 0.4f, 0.6f, 0.7f}, false},
        {"0.2, 0.4, 0.6", 7, 1, {"slot"}, Color{0.5f, 0.7f, 0.6f, 0.7f}, true},
        {"0.9, 0.1, 0.1", 2, 0, {"concert"}, Color{1.2f, 0.1f, 0.1f, 0.7f}, false},
        {"0.2,0.4,0.6", 2, 0, {"servey"}, Color{0.2f, 0.4f, 0.9f, 0.7f}, false},
        {"0.2,0.4,0.6", 2, 0, {"survey"}, Color{0.2f, 0.4f, 0.6f, 0.7f}, false},
        {"0.2,0.4,0.6", 2, 0, {}, Color{0.2f, 0.7f, 0.6f, 0.7f}, false},
        {"", 2, 0, {"concert"}, std::nullopt, false},
    };
    const Color templateColour = scenes::hexTileTemplate(world).get<engine::Drawable>()->color;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.actIcon) + " mission " + std::to_string(c.msnId));
        // Replaces the whole activity record, so nothing is carried over from the previous row.
        gm.actInfo.emplace().act_icon = c.actIcon;
        net::mission msn;
        msn.msn_id = c.msnId;
        msn.mem_complete_times = c.completeTimes;
        msn.keepers_type = c.types;
        gm.object().start(gm.CreateHex(1, msn));
        // Tiles from earlier rows are still in the world, so the newest one is taken from the end
        // of the list.
        auto* tile = world.findBehaviours<hex::HexBehaviour>().back();
        expectColor(tile->object().get<engine::Drawable>()->color, c.tile.value_or(templateColour));
        expectColor(tile->topicText->color, c.greyTitle ? grey : white);
    }
}

// No icon text is set on the activity, so the tile falls back to mid grey with the usual alpha of
// 0.7.
TEST_F(HexTest, ActivityWithoutColourIsGrey) {
    net::activity act;
    act.act_id = 4;
    act.act_name = "夏日祭";
    gm.object().start(gm.CreateHex(0, act));
    auto* tile = world.findBehaviour<hex::HexBehaviour>();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->activityId, 4);
    EXPECT_EQ(tile->topicText->text, "夏日祭");
    expectColor(tile->majorCol, {0.5f, 0.5f, 0.5f, 0.7f});
}

}  // namespace
}  // namespace kest::testing
