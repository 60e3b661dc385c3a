// The camera screens' pictures in the window: a preview keeps the feed's proportions and is
// mirrored as the feed reports, and a QR code is stretched pixel by pixel, never blurred.
#include <gtest/gtest.h>

#include <filesystem>

#include "board_fixture.hpp"
#include "png_probe.hpp"
#include "render/scene_window.hpp"

namespace kest::testing {
namespace {

// `columns` × `rows` picture whose pixel (x, y) is `colour(x, y)`.
template <class F>
engine::PicturePtr pictureOf(int columns, int rows, F colour) {
    auto p = std::make_shared<engine::Picture>();
    p->width = columns, p->height = rows;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            Rgb c = colour(x, y);
            p->rgba.insert(p->rgba.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), 255});
        }
    return p;
}

std::optional<PngProbe> draw(engine::World& world, const char* name) {
    auto window = render::SceneWindow::open(world, {});
    if (!window) return std::nullopt;
    world.step(1.f / 60);
    window->draw();
    const auto path = (std::filesystem::path(::testing::TempDir()) / name).string();
    if (!window->saveScreenshot(path)) return std::nullopt;
    return PngProbe::read(path);
}

TEST(CameraPreview, KeepsTheFeedsAspectAndShowsItMirrored) {
    chooseVideo(false);
    engine::World world;
    world.create("camera").add<engine::CameraBackground>().color = {0, 0, 0, 1};
    auto& preview = world.create("preview").add<engine::RawImage>();
    preview.rect = {0, 0, 1, 1};
    // A 2:1 feed, red above and blue below, reported mirrored top to bottom.
    preview.picture = pictureOf(8, 4, [](int, int y) { return y < 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
    preview.aspect = 2;
    preview.scale = {1, -1, 1};
    auto png = draw(world, "camera_preview.png");
    ASSERT_TRUE(png);
    const int cx = kViewWidth / 2, cy = kViewHeight / 2, halfHeight = kViewWidth / 4;  // 540 × 270 in the middle
    EXPECT_LT(png->meanAround(cx, cy - halfHeight / 2).distance({0, 0, 255}), 30) << "mirrored: blue on top";
    EXPECT_LT(png->meanAround(cx, cy + halfHeight / 2).distance({255, 0, 0}), 30);
    EXPECT_LT(png->meanAround(cx, cy - halfHeight - 40).distance({0, 0, 0}), 30) << "nothing beyond the feed's aspect";
    EXPECT_LT(png->meanAround(cx, cy + halfHeight + 40).distance({0, 0, 0}), 30);
}

TEST(CameraPreview, ACodeIsStretchedPixelByPixelWhereAPhotoIsSmoothed) {
    chooseVideo(false);
    engine::World world;
    world.create("camera").add<engine::CameraBackground>().color = {0, 0, 0, 1};
    auto halves = pictureOf(2, 1, [](int x, int) { return x == 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; });
    for (auto [y, scaling] : {std::pair{0.1f, engine::Scaling::Nearest}, std::pair{0.5f, engine::Scaling::Smooth}}) {
        auto& image = world.create("image").add<engine::Image>();
        image.rect = {0.1f, y, 0.8f, 0.2f};
        image.picture = halves;
        image.scaling = scaling;
    }
    auto png = draw(world, "crisp_code.png");
    ASSERT_TRUE(png);
    const int edge = kViewWidth / 2, crispRow = int(0.2f * kViewHeight), smoothRow = int(0.6f * kViewHeight);
    EXPECT_LT(png->meanAround(edge - 6, crispRow, 2).distance({0, 0, 0}), 20);
    EXPECT_LT(png->meanAround(edge + 6, crispRow, 2).distance({255, 255, 255}), 20);
    EXPECT_GT(png->meanAround(edge - 6, smoothRow, 2).distance({0, 0, 0}), 60) << "the smooth one blends at the edge";
}

TEST(CameraPreview, ATextBesideTheFeedReadsOverWhatIsShownThereNotOverThePreviewsWholeBox) {
    chooseVideo(false);
    engine::World world;
    world.create("camera").add<engine::CameraBackground>().color = {0, 0, 0, 1};
    // A light 2:1 feed fitted into a box that fills the screen: it shows in the middle band only.
    auto& preview = world.create("preview").add<engine::RawImage>();
    preview.rect = {0, 0, 1, 1};
    preview.picture = pictureOf(8, 4, [](int, int) { return Rgb{230, 230, 230}; });
    preview.aspect = 2;
    auto& below = world.create("below").add<engine::Text>();
    below.rect = {0.05f, 0.8f, 0.9f, 0.1f};
    below.text = "請先完成掃描會員標籤的任務";
    below.color = {0, 0, 0, 1};  // authored dark, as over the feed
    auto window = render::SceneWindow::open(world, {});
    ASSERT_TRUE(window);
    world.step(1.f / 60);
    window->draw();
    const auto& texts = window->drawnTexts().texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colour, IM_COL32(255, 255, 255, 255)) << "white over the black beneath the feed";
}

}  // namespace
}  // namespace kest::testing
