// A window of any shape shows the portrait layout undistorted: a wider one centres it at its
// full height instead of stretching it, so a round badge stays round and the board stays in
// the middle.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "board_fixture.hpp"
#include "png_probe.hpp"

namespace kest::testing {
namespace {

// Where pixels near a colour lie: their bounding box and horizontal centre.
struct Extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    double sumX = 0;
    int count = 0;
    double centreX() const { return count ? sumX / count : -1; }
};

Extent extentOf(const PngProbe& png, const Rgb& colour) {
    Extent e;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            if (png.at(x, y).distance(colour) < 60) {
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
                e.sumX += x, ++e.count;
            }
    return e;
}

struct WindowShape {
    const char* name;
    int width, height;
};

class PortraitView : public ::testing::TestWithParam<WindowShape> {};

TEST_P(PortraitView, BadgesStayRoundAndTheLayoutStaysCentredAtFullHeight) {
    const WindowShape shape = GetParam();
    chooseVideo(false);
    engine::World world;
    world.create("camera").add<engine::CameraBackground>().color = {0, 0, 0, 1};
    auto& badge = world.create("badge").add<engine::Image>();
    badge.rect = {0.4f, 0.1f, 0.2f, 0.2f * 9 / 16};  // a square on a 9:16 phone
    badge.color = {1, 0, 0, 1};
    addTile(world, {0, 0, 0}, {0, 1, 0, 1});
    render::WindowOptions options;
    options.width = shape.width, options.height = shape.height;
    auto window = render::SceneWindow::open(world, options);
    ASSERT_TRUE(window);
    runFrames(world, *window, 2);
    window->draw();
    const auto path = (std::filesystem::path(::testing::TempDir()) / (std::string("portrait_view_") + shape.name + ".png")).string();
    ASSERT_TRUE(window->saveScreenshot(path));
    auto png = PngProbe::read(path);
    ASSERT_TRUE(png);

    const Extent red = extentOf(*png, {255, 0, 0});
    ASSERT_GT(red.count, 0);
    const int badgeWidth = red.right - red.left + 1, badgeHeight = red.bottom - red.top + 1;
    EXPECT_NEAR(badgeWidth, badgeHeight, 2) << "the badge is no longer square";
    EXPECT_NEAR(badgeHeight, 0.2 * 9 / 16 * shape.height, 2) << "sized by the window's height";
    EXPECT_NEAR(red.centreX(), shape.width / 2.0, 2);

    const Extent green = extentOf(*png, {0, 255, 0});
    ASSERT_GT(green.count, 0);
    EXPECT_NEAR(green.centreX(), shape.width / 2.0, 3) << "the board is centred";
    // As wide against the height as on the phone: the board is not stretched sideways.
    const double tileWidthPerHeight = double(green.right - green.left + 1) / shape.height;
    const double onThePhone = std::min(1.0, double(shape.width) / shape.height / (9.0 / 16));
    EXPECT_GT(tileWidthPerHeight, 0.1 * onThePhone);
    EXPECT_LT(tileWidthPerHeight, 0.3 * onThePhone);
}

const WindowShape kShapes[] = {{"phone", 540, 960}, {"landscape", 960, 540}, {"wide", 1600, 600}, {"squarish", 800, 900}};
INSTANTIATE_TEST_SUITE_P(Shapes, PortraitView, ::testing::ValuesIn(kShapes), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kest::testing
