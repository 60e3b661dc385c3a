// The light keeper's screen as the window draws it: all of it the light's colour, the show's
// text large in the middle, and a small way back in a corner.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board_fixture.hpp"
#include "png_probe.hpp"
#include "render/window.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"
#include "support/light_scene.hpp"

namespace kest::testing {
namespace {

// The window's screenshot of the light scene after these actions arrived.
std::optional<PngProbe> lightShot(const std::vector<std::string>& actions) {
    chooseVideo(false);
    FakePlatform platform;
    FakeMqtt mqtt;
    engine::Services services = platform.services();
    services.mqtt = &mqtt;
    engine::World world(services, FakePlatform::settings());
    enterLightScene(world, platform.prefs, "127.0.0.1", "t");
    mqtt.accept();
    for (const auto& action : actions) mqtt.deliver("t/action", action);

    // A file of each test's own: ctest runs the tests of this file side by side.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto path = (std::filesystem::path(::testing::TempDir()) / ("light_window_" + name + ".png")).string();
    std::filesystem::remove(path);
    render::WindowOptions options;
    options.screenshotPath = path;
    options.screenshotAfter = 0.3;
    if (render::runWindow(world, options, [] { return true; }) != 0) return std::nullopt;
    return PngProbe::read(path);
}

const Rgb orange{255, 127.5, 0};

TEST(LightWindow, TheWholeWindowIsTheLightWithTheTextLargeInTheMiddle) {
    auto png = lightShot({"FFFFFFFF<c>1,0.5,0", "FFFFFFFF<t>燈光秀"});
    ASSERT_TRUE(png);

    for (auto [x, y] : {std::pair{kViewWidth - 10, 10}, {10, kViewHeight - 10}, {kViewWidth - 10, kViewHeight - 10},
                        {kViewWidth / 2, kViewHeight / 4}})
        EXPECT_LT(png->meanAround(x, y, 2).distance(orange), 8) << x << "," << y;
    // Dark ink on the bright light, filling much of the middle band, little of the rest.
    const PixelRect middle{0, kViewHeight * 2 / 5, kViewWidth, kViewHeight / 5};
    EXPECT_GT(png->inkPixels(middle, orange, 120), 3000);
    EXPECT_LT(png->inkPixels({0, kViewHeight * 3 / 4, kViewWidth, kViewHeight / 5}, orange, 120), 50);
    EXPECT_GT(png->inkPixels({0, 0, kViewWidth / 4, kViewHeight / 15}, orange), 200) << "the back control";
}

// A megabyte of text is cut to what the screen shows: its first line, which would sit far
// above the window in the middle of a block that tall, comes down into it, and the last line
// that fits ends in "…".
TEST(LightWindow, AMegabyteOfTextIsCutToTheScreenAndItsStartIsShown) {
    auto png = lightShot({"FFFFFFFF<c>1,0.5,0", "FFFFFFFF<t>燈光秀" + std::string(1 << 20, '\n') + "燈光秀"});
    ASSERT_TRUE(png);
    EXPECT_GT(png->inkPixels({kViewWidth / 4, 0, kViewWidth / 2, kViewHeight / 5}, orange, 120), 1000) << "the start";
    EXPECT_LT(png->inkPixels({0, kViewHeight * 2 / 5, kViewWidth, kViewHeight / 5}, orange, 120), 50);
    EXPECT_GT(png->inkPixels({0, kViewHeight * 9 / 10, kViewWidth, kViewHeight / 10}, orange, 120), 20) << "the mark";
}

}  // namespace
}  // namespace kest::testing
