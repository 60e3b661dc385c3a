// The small behaviours of the scenes, in a world with fake services.
#include <gtest/gtest.h>

#include <fstream>

#include "backends/temp_folder.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "helpers/anim_controller.hpp"
#include "helpers/picture_placers.hpp"
#include "helpers/random_anim.hpp"
#include "helpers/scene_controls.hpp"
#include "scenes/activity_mice_scene.hpp"
#include "support/fake_http.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_system.hpp"
#include "support/log_capture.hpp"

namespace kest::testing {
namespace {

// Records the range it is asked for.
struct RangeSystem : FakeSystem {
    // The bounds of the latest draw. A later draw overwrites them, so a test has to read them
    // before anything else asks for a number.
    int low = 0, high = 0;
    int randomInt(int minInclusive, int maxExclusive) override {
        low = minInclusive;
        high = maxExclusive;
        return FakeSystem::randomInt(minInclusive, maxExclusive);
    }
};

class HelpersTest : public ::testing::Test {
protected:
    FakeHttp http;
    FakePrefs prefs;
    RangeSystem system;
    LogCapture log;
    // The world is given plain pointers to the fakes. They are declared above it, so they are
    // built before it and destroyed after it; moving the world up would break that.
    engine::World world{engine::Services{.http = &http, .prefs = &prefs, .system = &system},
                        engine::Settings{.server = "http://s/", .version = "1.0"}};
};

// Both ends of the range are tried as scripted draws, while the recorded bounds show which range
// the component really asks for.
TEST_F(HelpersTest, RandomTimerWaitsTenToNineteenWholeSeconds) {
    for (int drawn : {10, 19}) {
        SCOPED_TRACE(drawn);
        log.clear();
        // The number is scripted twice because a second timer starts when the first one ends. Its
        // log line then has the same text, so the count goes from 1 to 2.
        system.scriptedInts = {drawn, drawn};
        auto& timer = world.create("Tree").add<helpers::random_anim>();
        world.step(1.f / 60);  // start-up
        world.step(1.f / 60);  // the first timer begins
        EXPECT_EQ(system.low, 10);
        // The upper bound is exclusive, so 20 makes 19 the longest wait.
        EXPECT_EQ(system.high, 20);
        const std::string line = "Time" + std::to_string(drawn) + " Play";
        EXPECT_EQ(log.count(line), 1);
        EXPECT_FALSE(timer.playAnim);
        // For a draw of 10 this stops at about 9.95 s, just short of the end, and the 0.1 s step
        // below carries the timer past it.
        world.stepSeconds(drawn - 0.05);
        EXPECT_EQ(log.count(line), 1);
        world.stepSeconds(0.1);
        EXPECT_EQ(log.count(line), 2);  // the next timer, the frame after
        // Without the removal, this timer would go on drawing numbers and logging during the next
        // round.
        world.destroy(timer.object());
        world.step(1.f / 60);
    }
}

TEST_F(HelpersTest, AnimationFlagFollowsTheBattleSwitch) {
    auto& control = world.create("Battle_Ctrl").add<helpers::BooleanSetup>();
    auto& battle = world.create("Battle");
    auto& anim = battle.add<engine::Animator>();
    // Starts as true, so the false read after the first step proves that the component wrote the
    // flag from the switch, which is still off.
    anim.setBool("color", true);
    battle.add<helpers::AnimController>();
    world.step(1.f / 60);
    EXPECT_FALSE(anim.getBool("color"));
    control.done = true;
    world.step(1.f / 60);
    EXPECT_TRUE(anim.getBool("color"));
}

TEST_F(HelpersTest, AnimationWithoutBattleSwitchLogsAndTheSceneGoesOn) {
    world.create("Battle").add<helpers::AnimController>();
    world.stepFrames(2);
    // The count is exact after two frames, so an error repeated in each frame would fail the test.
    EXPECT_EQ(log.errors().size(), 2u);  // no animation, no Battle_Ctrl
}

TEST_F(HelpersTest, TemplateCopiesStandInARowUnderTheCanvas) {
    TempFolder shipped;
    // The picture has to be on disk before the placer starts. The 14 bytes written below are an
    // 11-byte header and 3 bytes for a single pixel, and the temporary stream closes at the end of
    // its statement.
    std::filesystem::create_directories(shipped.path() / "Images");
    // stb reads the format from the content, whatever the name says.
    std::ofstream(shipped.path() / "Images" / "pic1.png", std::ios::binary) << std::string("P6\n1 1\n255\n\x01\x02\x03", 14);
    system.shipped = shipped.path();

    auto& battle = world.createTemplate("Battle");
    battle.add<engine::Image>();
    auto& canvas = world.create("Canvas");
    canvas.tag = "Canvas";
    auto& placer = world.create("placer");
    placer.localPosition = {10, 20, 0};
    placer.add<helpers::TemplateTest>().Battle = battle.self();
    world.step(1.f / 60);

    ASSERT_EQ(canvas.children().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto* copy = canvas.children()[std::size_t(i)];
        // Each copy is shifted by 316 and 380 from the placer's own position, so the third stands
        // at 10 + 632 = 642 and 20 + 760 = 780.
        EXPECT_TRUE(copy->position().approxEquals({10.f + 316.f * float(i), 20.f + 380.f * float(i), 0}));
        ASSERT_NE(copy->get<engine::Image>()->picture, nullptr);
        EXPECT_EQ(copy->get<engine::Image>()->picture->width, 1);
    }
}

TEST_F(HelpersTest, ActivitySceneButtonsLeadIntoTheActivityOrHome) {
    // Set before the controller is first asked for, so that it starts with a signed-in session.
    prefs.values["COOKIE"] = "laravel_session=abc";
    auto& gm = flow::GameManager::Instance(world);
    world.step(1.f / 60);
    scenes::buildActivityMiceScene(world);
    world.step(1.f / 60);
    // The order matters: the back button comes last, and the final check expects the state it
    // leaves behind.
    const std::pair<const char*, const char*> buttons[] = {{"PlayButton", "GM: select activity: 1"},
                                                           {"BackButton", "GM: Select Main"}};
    for (auto [button, line] : buttons) {
        // The handler is called directly, so this covers what the button does but not how a
        // pointer reaches it.
        world.find(button)->get<engine::Button>()->onClick();
        EXPECT_TRUE(log.has(line)) << button;
    }
    EXPECT_EQ(gm.state, flow::KestState::Main);
}

TEST_F(HelpersTest, QuitEndsTheClient) {
    world.create("app").add<helpers::ApplicationManager>().Quit();
    EXPECT_TRUE(system.quitCalled);
}

}  // namespace
}  // namespace kest::testing
