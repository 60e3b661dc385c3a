// The logo's spin and press handling, and the user menu.
#include <gtest/gtest.h>

#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "flow/kest_logo.hpp"
#include "flow/user_menu_handler.hpp"
#include "scenes/login_scene.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_facebook.hpp"
#include "support/fake_http.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_system.hpp"
#include "support/log_capture.hpp"

using namespace kest;

namespace {

// Builds only the logo, not the login scene, so each test adds the menu or controller it needs.
// The member order matters: logo comes out of world and rotate out of logo, each by reference.
class LogoTest : public ::testing::Test, protected kest::testing::FakePlatform {
protected:
    kest::testing::LogCapture log;
    engine::World world{services(), settings()};
    engine::SceneObject& logo = world.create("KestLogo");
    flow::KestLogoRotate& rotate = logo.add<flow::KestLogoRotate>();

    LogoTest() {
        logo.add<flow::KestLogoHandler>();
        logo.localPosition = {0, 1, 0};
        world.step(1.f / 60);  // start-up
    }

    // Separate flags let a test hold the button across frames. The frame at the end makes the
    // input take effect before the caller looks.
    void press(engine::SceneObject& target, bool down, bool up) {
        world.input().setHoverOverride(target.self());
        if (down) world.input().pointerDown({});
        if (up) world.input().pointerUp({});
        world.step(1.f / 60);
    }
};

}  // namespace

// The scripted 0, 5000 and 900 are clamped to 800, 999 and 900 and used for x, y and z in that
// order. One decay makes x 792, the next 784.08, although the second frame lasts twice as long.
TEST_F(LogoTest, PressGivesEachAxisAWholeSpeedFrom800To999ThatDecaysOnePercentPerFrame) {
    system.scriptedInts = {0, 5000, 900};  // the fake clamps into the range asked for
    press(logo, true, false);
    // The press comes before this frame's Update, which already decays once.
    EXPECT_FLOAT_EQ(rotate.RotateAmount.x, 800 * 0.99f);
    EXPECT_FLOAT_EQ(rotate.RotateAmount.y, 999 * 0.99f);
    EXPECT_FLOAT_EQ(rotate.RotateAmount.z, 900 * 0.99f);
    world.step(1.f / 30);
    EXPECT_FLOAT_EQ(rotate.RotateAmount.x, 800 * 0.99f * 0.99f) << "per frame, whatever its length";
}

TEST_F(LogoTest, TurnsByItsSpeedTimesTheFrameTime) {
    logo.localRotation = {};
    rotate.RotateAmount = {0, 60, 0};
    // 60 degrees a second for half a second is 30 degrees. The turn uses the speed from before
    // this frame's decay; decaying first would give 29.7, which the tolerance would catch.
    world.step(0.5f);
    engine::Quat expected = engine::Quat::euler({0, 30, 0});
    EXPECT_NEAR(logo.localRotation.w, expected.w, 1e-5);
    EXPECT_NEAR(logo.localRotation.y, expected.y, 1e-5);
}

TEST_F(LogoTest, ASlowingSpinEndsWithTheMarkFacingTheViewer) {
    struct Case {
        const char* name;
        engine::Vec3 spin, turnedBy;
    };
    const Case cases[] = {
        {"edge-on after its first spin", {0, 60, 0}, {0, 90, 0}},
        {"upside down and tilted after a press", {900, 850, 999}, {170, 30, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logo.localRotation = engine::Quat::euler(c.turnedBy);
        rotate.RotateAmount = c.spin;
        // After these 1200 frames a speed of 999 has decayed to about 0.006, not to zero, and
        // decay alone would leave the logo at any angle. The exact comparisons therefore need a
        // turn back to rest that ends on the rest rotation itself.
        for (int frame = 0; frame < 60 * 20; ++frame) world.step(1.f / 60);
        const engine::Quat rest{};
        EXPECT_EQ(logo.localRotation.w, rest.w);  // at rest exactly, not forever nearly so
        EXPECT_EQ(logo.localRotation.x, rest.x);
        EXPECT_EQ(logo.localRotation.y, rest.y);
        EXPECT_EQ(logo.localRotation.z, rest.z);
    }
}

TEST_F(LogoTest, SpeedUpRisesTwoUnitsPerFrameAtAnyFrameRate) {
    EXPECT_EQ(logo.send("SpeedUp"), 1);
    // Cleared after the message so that the sums start from zero: each frame adds 50 and then
    // decays, giving 49.5, 98.505 and about 147.02. The three frame lengths differ, yet the height
    // rises by 2 each time, from 1 to 7.
    rotate.RotateAmount = {};
    world.step(1.f / 60);
    EXPECT_FLOAT_EQ(rotate.RotateAmount.x, 50 * 0.99f);
    world.step(1.f / 10);
    world.step(1.f / 120);
    EXPECT_FLOAT_EQ(logo.position().y, 1 + 3 * 2);
    EXPECT_FLOAT_EQ(rotate.RotateAmount.z, ((50 * 0.99f + 50) * 0.99f + 50) * 0.99f);
}

// The press moves the logo down by 0.05 and only the release restores it and toggles the menu, so
// the two are sent in separate frames. Menu and controller have to exist before the release.
TEST_F(LogoTest, PressDipsTheLogoAndReleaseTogglesTheMenu) {
    prefs.values["COOKIE"] = "laravel_session=abc";  // the controller stays in this scene
    auto& menu = scenes::buildUserMenu(world);
    flow::GameManager::Instance(world);
    world.step(1.f / 60);

    press(logo, true, false);
    EXPECT_FLOAT_EQ(logo.localPosition.y, 0.95f);
    press(logo, false, true);
    EXPECT_FLOAT_EQ(logo.localPosition.y, 1);
    EXPECT_TRUE(menu.get<engine::Animator>()->getBool("Open"));
    EXPECT_TRUE(world.find("QuitMenu")->get<engine::Button>()->enabled) << "the open menu shows its controls";
}

TEST_F(LogoTest, WithoutAControllerTheReleaseStartsNone) {
    press(logo, true, true);
    // Existing() only looks, while Instance() would create a controller and defeat the check. The
    // lookup by name confirms that the release did not create one either.
    EXPECT_EQ(flow::GameManager::Existing(world), nullptr);
    EXPECT_EQ(world.find("GameManager"), nullptr);
}

TEST_F(LogoTest, UserMenuShowsTheProfileClosesAndSignsOut) {
    prefs.values = {{"COOKIE", "laravel_session=abc"}, {"name", "陳小明"}, {"email", "ming@example.com"}};
    facebook.loggedIn = true;
    std::vector<std::string> loaded;
    world.registerScene("login", [&](engine::World&) { loaded.push_back("login"); });
    auto& menu = scenes::buildUserMenu(world);
    flow::GameManager::Instance(world);
    world.step(1.f / 60);
    EXPECT_EQ(world.find("userName")->get<engine::Text>()->text, "陳小明");
    EXPECT_EQ(world.find("userEmail")->get<engine::Text>()->text, "ming@example.com");
    // Keeping a pointer to the flag lets the test open the menu without pressing the logo, then
    // watch each control close it. Every opening needs a frame before the next press, because the
    // buttons are disabled while the menu is closed.
    auto* open = &menu.get<engine::Animator>()->flags["Open"];
    EXPECT_FALSE(world.find("Logout")->get<engine::Button>()->enabled) << "a closed menu hides its controls";

    *open = true;
    world.step(1.f / 60);
    press(*world.find("QuitMenu"), true, true);
    EXPECT_FALSE(*open);

    *open = true;
    world.step(1.f / 60);
    press(*world.find("Logout"), true, true);
    EXPECT_FALSE(*open);
    // Signing out closes the menu at once, but the login scene is loaded only in a later frame.
    world.step(1.f / 60);
    EXPECT_EQ(facebook.logOutCalls, 1);
    EXPECT_EQ(loaded, (std::vector<std::string>{"login"}));
}
