// The home board in a window shows a frame only when something on it changed: at rest it shows
// none, its twinkling stars a few a second, and a press, a text or a moving tile at once.
#include <gtest/gtest.h>

#include "board_fixture.hpp"
#include "flow/game_manager.hpp"
#include "flow/kest_logo.hpp"
#include "render/scene_window.hpp"
#include "scenes/hex_main_scene.hpp"
#include "support/fake_platform.hpp"

namespace kest::testing {
namespace {

class RestingBoard : public ::testing::Test, protected FakePlatform {
protected:
    engine::World world{services(), settings()};
    std::unique_ptr<render::SceneWindow> window;

    void SetUp() override {
        chooseVideo(false);
        prefs.values["COOKIE"] = "laravel_session=abc";
        world.registerScene("hexMain", scenes::buildHexMainScene);
        world.loadSceneNow("hexMain");
        window = render::SceneWindow::open(world, {});
        ASSERT_TRUE(window);
    }
    // The frames the window showed of the next `n`.
    std::uint64_t presentsOver(int n) {
        const std::uint64_t before = window->presents();
        runFrames(world, *window, n);
        return window->presents() - before;
    }
    flow::KestLogoRotate& logoSpin() { return *world.find("KestLogo")->get<flow::KestLogoRotate>(); }
    engine::ParticleEmitter& stars() { return *world.find("GameManager")->get<engine::ParticleEmitter>(); }
    // Frames until the logo's spin from the scene's start has died down and the logo is back at
    // its rest.
    void settle() {
        const engine::Quat& turn = world.find("KestLogo")->localRotation;
        auto resting = [&] {
            return logoSpin().RotateAmount.sqrMagnitude() == 0 && turn.w == 1 && turn.x == 0 && turn.y == 0 && turn.z == 0;
        };
        for (int i = 0; i < 1200 && !resting(); ++i) runFrames(world, *window, 1);
        ASSERT_TRUE(resting()) << "the logo's spin comes to rest";
        runFrames(world, *window, 30);  // the glyphs of new texts reach the font meanwhile
    }
};

TEST_F(RestingBoard, ShowsNoFrameAtRestAFewForItsStarsAndEveryFrameWhileSomethingMoves) {
    stars().emitting = false;
    settle();
    EXPECT_EQ(presentsOver(120), 0u) << "the board at rest, its last stars gone";

    stars().emitting = true;
    const std::uint64_t twinkles = presentsOver(120);
    EXPECT_GT(twinkles, 0u) << "the stars twinkle";
    EXPECT_LE(twinkles, 9u) << "in steps of a quarter of a second, not every frame";

    stars().emitting = false;
    runFrames(world, *window, 240);
    EXPECT_EQ(presentsOver(60), 0u);

    logoSpin().OnPointerDown();  // as a press does
    EXPECT_EQ(presentsOver(30), 30u) << "a spinning logo is shown every frame";
    settle();
    EXPECT_EQ(presentsOver(60), 0u) << "and the board rests again once it stopped";

    world.find("UpdateButton")->setActive(true);
    EXPECT_EQ(presentsOver(1), 1u) << "a control shown appears in the next frame";
    auto* logo = world.find("KestLogo");
    logo->localPosition.x += 0.2f;
    EXPECT_EQ(presentsOver(1), 1u) << "a moved object too";
    EXPECT_EQ(presentsOver(60), 0u);
}

}  // namespace
}  // namespace kest::testing
