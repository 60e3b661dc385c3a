// An unchanged board is not drawn again; anything that changes what the frame shows is.
#include <gtest/gtest.h>

#include <filesystem>

#include "board_fixture.hpp"
#include "png_probe.hpp"
#include "render/scene_window.hpp"

namespace kest::testing {
namespace {

// Steps and draws one frame; whether the window drew (and so will show) it.
bool frame(engine::World& world, render::SceneWindow& window) {
    window.handleEvents();
    world.step(1.f / 60);
    window.draw();
    bool drawn = window.frameChanged();
    window.present();
    return drawn;
}

TEST(IdleFrames, OnlyFramesThatChangeAreDrawnAndAScreenshotOfAnIdleFrameIsComplete) {
    chooseVideo(false);
    engine::World world;
    auto& background = world.create("camera").add<engine::CameraBackground>();
    background.color = {0.1f, 0.1f, 0.15f, 1};
    auto& tile = addTile(world, {0, 0, 0}, {0.95f, 0.15f, 0.1f, 0.7f}, "問答");
    auto& line = addScreenText(world, {0.05f, 0.8f, 0.9f, 0.05f}, "活動");
    auto window = render::SceneWindow::open(world, {});
    ASSERT_TRUE(window);
    // The glyphs of new texts reach the font over the first frames.
    for (int i = 0; i < 30; ++i) frame(world, *window);
    EXPECT_FALSE(frame(world, *window));

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a text", [&] { line.text = "活動列表"; }},
        {"a moving tile", [&] { tile.localPosition.x += 0.1f; }},
        {"the light colour", [&] { background.color = {1, 0, 0, 1}; }},
        {"a new picture", [&] {
             auto& image = world.create("preview").add<engine::Image>();
             image.rect = {0.1f, 0.1f, 0.2f, 0.2f};
             image.picture = std::make_shared<engine::Picture>(engine::Picture{2, 2, std::vector<std::uint8_t>(16, 200)});
         }},
    };
    for (const Change& c : changes) {
        c.apply();
        EXPECT_TRUE(frame(world, *window)) << c.what;
        for (int i = 0; i < 30 && frame(world, *window); ++i) {}
        EXPECT_FALSE(frame(world, *window)) << "after " << c.what;
    }

    const auto path = (std::filesystem::temp_directory_path() / "kest-idle-frame.png").string();
    window->handleEvents();
    world.step(1.f / 60);
    window->draw();
    ASSERT_FALSE(window->frameChanged());
    ASSERT_TRUE(window->saveScreenshot(path));
    auto shot = PngProbe::read(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(shot);
    EXPECT_LT(shot->meanAround(5, 5).distance({255, 0, 0}), 10);  // the background, red by now
}

}  // namespace
}  // namespace kest::testing
