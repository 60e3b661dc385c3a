// What the pointer hits, and presses reaching the scene through SDL's events and a frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include "board_fixture.hpp"
#include "render/scene_window.hpp"

namespace kest::testing {
namespace {

using engine::Vec3;

// Counts the pointer calls that reach the object it sits on. The counters only grow, so a test
// compares them after the frames it runs instead of resetting them.
struct PointerLog : engine::BehaviourOf<PointerLog> {
    int over = 0, down = 0, up = 0;
    void OnPointerOver() override { ++over; }
    void OnPointerDown() override { ++down; }
    void OnPointerUp() override { ++up; }
};

class PointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        chooseVideo(false);
        addTile(world, {0, 0, 0}, {0.9f, 0.2f, 0.2f, 0.7f}, "音樂會").add<PointerLog>();
        addTile(world, {0.51f, 0, 0.2944f}, {0.2f, 0.9f, 0.2f, 0.7f}).name = "right";
        auto& background = world.create("background").add<engine::Image>();
        background.rect = {0, 0, 1, 1};
        // Order -1 puts this full-view image behind the tiles, so a point beside them hits it and
        // not nothing.
        background.order = -1;
        auto& top = world.create("top").add<engine::Button>();
        top.rect = {0, 0, 1, 0.1f};
        top.onClick = [this] { ++clicks; };
        auto& menu = world.create("UserMenu");
        menu.add<engine::Animator>();
        auto& panel = world.create("panel", &menu).add<engine::Image>();
        panel.rect = {0, 0.15f, 0.6f, 0.2f};
        panel.order = 5;
        window = render::SceneWindow::open(world, {});
        // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
        // the window unchecked.
        ASSERT_TRUE(window);
        frames(1);
    }

    void frames(int n) { runFrames(world, *window, n); }

    static void push(Uint32 type, render::ScreenPoint at) { pushMouseButton(type, at); }

    // A miss is a null object; naming it "nothing" turns it into an ordinary mismatch in the
    // comparison.
    std::string hitName(render::ScreenPoint at) {
        engine::SceneObject* o = world.input().hitTest({at.x, at.y});
        return o ? o->name : "nothing";
    }

    engine::World world;
    // Declared after the world, so it is destroyed first, while the world it was opened on still
    // exists.
    std::unique_ptr<render::SceneWindow> window;
    int clicks = 0;
};

TEST_F(PointerTest, HitsTheTopmostThingUnderThePoint) {
    struct Case {
        const char* what;
        render::ScreenPoint at;
        const char* expected;
    };
    const Case cases[] = {
        {"centre of a tile, on its title", tileFace({0, 0, 0.12f}), "hex"},
        {"front edge of the neighbour", tileFace({0.51f, 0, 0.2944f - 0.1f}), "right"},
        {"the board beside the tiles: the background", onScreen({-1.5f, 0, 1.5f}), "background"},
        {"a screen button above everything", {270, 40}, "top"},
        {"the place of the closed menu", {100, 240}, "background"},
    };
    for (const Case& c : cases) EXPECT_EQ(hitName(c.at), c.expected) << c.what;
}

TEST_F(PointerTest, APressAndReleaseOnATileReachItsBehaviours) {
    const auto at = tileFace({0, 0, 0});
    auto& log = *world.find("hex")->get<PointerLog>();
    push(SDL_MOUSEBUTTONDOWN, at);
    frames(1);
    EXPECT_EQ(log.down, 1);
    EXPECT_EQ(log.up, 0);
    // The release gets a frame of its own, so the checks above can tell that a press alone does
    // not count as a release.
    push(SDL_MOUSEBUTTONUP, at);
    frames(1);
    EXPECT_EQ(log.up, 1);
    EXPECT_GE(log.over, 2);
}

TEST_F(PointerTest, AClickOnAScreenButtonCallsIt) {
    push(SDL_MOUSEBUTTONDOWN, {270, 40});
    push(SDL_MOUSEBUTTONUP, {270, 40});
    // Press and release are both queued before this single frame: a click shorter than a frame
    // must still count, and exactly once.
    frames(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, TheUserMenuSlidesInWhenOpened) {
    world.find("UserMenu")->get<engine::Animator>()->setBool("Open", true);
    const render::ScreenPoint nearEdge{30, 240}, farther{200, 240};
    frames(9);  // 0.15 s: half way in, the panel's right part is showing at the left edge
    EXPECT_EQ(hitName(nearEdge), "panel");
    EXPECT_EQ(hitName(farther), "background");
    // With the 9 before, 21 frames or 0.35 s: past the 0.3 s of a whole slide whose half takes
    // 0.15 s.
    frames(12);
    EXPECT_EQ(hitName(farther), "panel");
    world.find("UserMenu")->get<engine::Animator>()->setBool("Open", false);
    // 20 frames are 0.33 s, enough for the whole way back, so even the point at the edge is free
    // again.
    frames(20);
    EXPECT_EQ(hitName(nearEdge), "background");
}

}  // namespace
}  // namespace kest::testing
