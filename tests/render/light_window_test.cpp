// The light keeper's screen as the window draws it: all of it the light's colour, the show's
// text large in the middle, and a small way back in a corner.
#include <gtest/gtest.h>

#include <filesystem>

#include "board_fixture.hpp"
#include "png_probe.hpp"
#include "render/window.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"
#include "support/light_scene.hpp"

namespace kest::testing {
namespace {

TEST(LightWindow, TheWholeWindowIsTheLightWithTheTextLargeInTheMiddle) {
    chooseVideo(false);
    FakePlatform platform;
    FakeMqtt mqtt;
    engine::Services services = platform.services();
    services.mqtt = &mqtt;
    engine::World world(services, FakePlatform::settings());
    enterLightScene(world, platform.prefs, "127.0.0.1", "t");
    mqtt.accept();
    mqtt.deliver("t/action", "FFFFFFFF<c>1,0.5,0");
    mqtt.deliver("t/action", "FFFFFFFF<t>燈光秀");

    const auto path = (std::filesystem::path(::testing::TempDir()) / "light_window.png").string();
    std::filesystem::remove(path);
    render::WindowOptions options;
    options.screenshotPath = path;
    options.screenshotAfter = 0.3;
    ASSERT_EQ(render::runWindow(world, options, [] { return true; }), 0);
    auto png = PngProbe::read(path);
    ASSERT_TRUE(png);

    const Rgb orange{255, 127.5, 0};
    for (auto [x, y] : {std::pair{kViewWidth - 10, 10}, {10, kViewHeight - 10}, {kViewWidth - 10, kViewHeight - 10},
                        {kViewWidth / 2, kViewHeight / 4}})
        EXPECT_LT(png->meanAround(x, y, 2).distance(orange), 8) << x << "," << y;
    // Dark ink on the bright light, filling much of the middle band, little of the rest.
    const PixelRect middle{0, kViewHeight * 2 / 5, kViewWidth, kViewHeight / 5};
    EXPECT_GT(png->inkPixels(middle, orange, 120), 3000);
    EXPECT_LT(png->inkPixels({0, kViewHeight * 3 / 4, kViewWidth, kViewHeight / 5}, orange, 120), 50);
    EXPECT_GT(png->inkPixels({0, 0, kViewWidth / 4, kViewHeight / 15}, orange), 200) << "the back control";
}

}  // namespace
}  // namespace kest::testing
