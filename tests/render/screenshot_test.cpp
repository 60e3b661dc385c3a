// The window's picture of a small board, read back from its screenshot.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "board_fixture.hpp"
#include "png_probe.hpp"
#include "render/scene_window.hpp"
#include "render/window.hpp"

namespace kest::testing {
namespace {

using engine::Color;
using engine::Vec3;

// The camera colour of buildBoard on the 0 to 255 scale, (25.5, 25.5, 38.25). The two must change
// together, as ink is counted by its distance from this.
const Rgb kBackground{0.1 * 255, 0.1 * 255, 0.15 * 255};

struct TileCase {
    Vec3 centre;
    Color colour;
    // Must not be null: the test reads its first character, and skips the title check when the
    // text is empty.
    const char* title;
};
// Neighbouring columns are 0.51 apart in x and shifted by half a row, 0.2944 of 0.5889, in z. The
// colours have to differ in hue and not just in brightness, because likeness ignores brightness.
const TileCase kTiles[] = {
    {{0, 0, 0}, {0.95f, 0.15f, 0.1f, 0.7f}, "音樂會"},
    {{0.51f, 0, 0.2944f}, {0.1f, 0.85f, 0.2f, 0.7f}, "問答"},
    {{-0.51f, 0, 0.2944f}, {0.15f, 0.3f, 0.95f, 0.7f}, ""},
    {{1.02f, 0, 0}, {0.95f, 0.85f, 0.1f, 0.7f}, "拉霸"},
    {{-1.02f, 0, -0.5889f}, {0.9f, 0.2f, 0.9f, 0.7f}, ""},
};

// Rows of the view where the probe texts are drawn.
const engine::UiRect kChineseLine{0.05f, 0.80f, 0.9f, 0.05f};
// The same size as the Chinese line, so the two can be compared pixel by pixel, and clear of it
// and of the button, so each one's ink is counted alone.
const engine::UiRect kMissingGlyphLine{0.05f, 0.86f, 0.9f, 0.05f};
const engine::UiRect kButton{0.3f, 0.92f, 0.4f, 0.06f};

PixelRect pixels(const engine::UiRect& r) {
    return {int(r.x * kViewWidth), int(r.y * kViewHeight), int(r.w * kViewWidth), int(r.h * kViewHeight)};
}

// The cosine of the angle between two colours seen as vectors.
double likeness(const Rgb& a, const Color& b) {
    // The scale cancels out, so a may run to 255 and b to 1: (255, 0, 0) against (1, 0, 0) gives
    // 1, against (0, 1, 0) gives 0. The small term keeps black from dividing by zero.
    double dot = a.r * b.r + a.g * b.g + a.b * b.b;
    return dot / (std::sqrt(a.r * a.r + a.g * a.g + a.b * a.b) * std::sqrt(b.r * b.r + b.g * b.g + b.b * b.b) + 1e-9);
}

void buildBoard(engine::World& world) {
    world.create("camera").add<engine::CameraBackground>().color = {0.1f, 0.1f, 0.15f, 1};
    for (const TileCase& t : kTiles) addTile(world, t.centre, t.colour, t.title);
    addScreenText(world, {0, 0.02f, 1, 0.05f}, "活動列表").align = engine::Align::Center;
    addScreenText(world, kChineseLine, "音樂會問答挑戰");
    // A character no face has: the font's fallback mark is drawn instead.
    addScreenText(world, kMissingGlyphLine, "\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD");
    auto& button = world.create("start").add<engine::Button>();
    button.rect = kButton;
    button.label = "開始";
    button.color = {0.2f, 0.5f, 0.9f, 1};
}

// Draws the board for 0.3 s and writes the screenshot; the window's exit code.
int renderBoard(const std::string& path, bool display) {
    // SDL settles on a driver when its video starts, so the choice comes before the window opens.
    chooseVideo(display);
    engine::World world;
    buildBoard(world);
    render::WindowOptions options;
    options.screenshotPath = path;
    options.screenshotAfter = 0.3;
    return render::runWindow(world, options, [] { return true; });
}

// On an X display the window runs in a child process that leaves with _exit: libX11 and
// libdbus keep allocations to the end of a process, which the leak checker would report.
int renderBoardApart(const std::string& path) {
    pid_t child = fork();
    // The child must not return from here, or it would carry on with the test run as a second copy
    // of it. Its exit status carries the window's exit code back.
    if (child == 0) _exit(renderBoard(path, true));
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all give -1, so a crash in the
    // child fails the caller's comparison with 0.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class ScreenshotTest : public ::testing::TestWithParam<bool> {};

TEST_P(ScreenshotTest, ShowsTilesInTheirColoursAndRealChineseGlyphs) {
    // With DISPLAY unset or empty, the Display case draws offscreen too instead of failing.
    const bool display = GetParam() && std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    const std::string driver = display ? "x11" : "offscreen";
    const auto path = (std::filesystem::path(::testing::TempDir()) / ("render_board_" + driver + ".png")).string();
    // A picture left by an earlier run could otherwise be read as this run's result.
    std::filesystem::remove(path);
    ASSERT_EQ(display ? renderBoardApart(path) : renderBoard(path, false), 0) << driver;
    auto png = PngProbe::read(path);
    ASSERT_TRUE(png) << path;
    // The points and rectangles below are worked out from the view's size, so they mean nothing on
    // a picture of another size.
    ASSERT_EQ(png->width(), kViewWidth);
    ASSERT_EQ(png->height(), kViewHeight);

    for (const TileCase& tile : kTiles) {
        auto at = tileFace(tile.centre);
        Rgb seen = png->meanAround(int(at.x), int(at.y));
        SCOPED_TRACE(::testing::Message() << driver << " tile at x " << tile.centre.x << " z " << tile.centre.z << " seen "
                                          << seen.r << "," << seen.g << "," << seen.b);
        EXPECT_GT(seen.distance(kBackground), 40);
        // Translucent over the background, shaded: still nearer its own colour than any other's.
        Rgb own{seen.r - 0.3 * kBackground.r, seen.g - 0.3 * kBackground.g, seen.b - 0.3 * kBackground.b};
        // An alpha of 0.7 lets 0.3 of the background through, which is why (7.65, 7.65, 11.475)
        // was taken off first. Shading mostly scales the three channels together, and the cosine
        // ignores that.
        for (const TileCase& other : kTiles) {
            // Compared by address: a tile against itself would give equal values and fail the
            // strict comparison.
            if (&other == &tile) continue;
            EXPECT_GT(likeness(own, tile.colour), likeness(own, other.colour));
        }
        if (*tile.title) {  // the title stands out from the tile's face
            auto title = onScreen(tile.centre + Vec3{0, kTileHalfHeight, 0.12f});
            // Ink is measured against the face as seen, not the tile's nominal colour, since
            // blending and shading have moved it. The box is 60 by 16 pixels around the title's
            // point.
            EXPECT_GT(png->inkPixels({int(title.x) - 30, int(title.y) - 8, 60, 16}, seen), 25);
        }
    }

    const PixelRect chinese = pixels(kChineseLine), missing = pixels(kMissingGlyphLine);
    // Both lines hold seven characters. Were the Chinese glyphs lacking, both would show the same
    // fallback marks, with about equal ink and hardly a differing pixel, and the last two checks
    // would fail.
    const int chineseInk = png->inkPixels(chinese, kBackground), missingInk = png->inkPixels(missing, kBackground);
    EXPECT_GT(chineseInk, 800) << driver;
    EXPECT_GT(chineseInk, 3 * missingInk) << driver;
    EXPECT_GT(png->differingPixels(chinese, missing.x, missing.y), 600) << driver;

    const PixelRect button = pixels(kButton);
    // Sampled 12 pixels in from the left edge, clear of the centred label; (51, 128, 230) is the
    // button's 0.2, 0.5, 0.9 times 255. The middle third, checked next, must hold the label's ink.
    EXPECT_LT(png->meanAround(button.x + 12, button.y + button.h / 2, 2).distance({51, 128, 230}), 30);
    EXPECT_GT(png->inkPixels({button.x + button.w / 3, button.y, button.w / 3, button.h}, {51, 128, 230}), 100);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ScreenshotTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Display" : "Offscreen"; });

// Pictures and their tints: a picture, a plain rectangle, a picture faded out (the background
// cross-fade) and a raw image turned half a circle.
TEST(PictureTest, ImagesShowTheirPicturesTintsAndTurns) {
    chooseVideo(false);
    engine::World world;
    world.create("camera").add<engine::CameraBackground>().color = {0, 0, 0, 1};
    auto solid = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        auto p = std::make_shared<engine::Picture>();
        p->width = p->height = 4;
        for (int i = 0; i < 16; ++i) p->rgba.insert(p->rgba.end(), {r, g, b, 255});
        return p;
    };
    auto halves = std::make_shared<engine::Picture>();  // left red, right blue
    halves->width = 16, halves->height = 4;
    // i % 16 is the column, so columns 0 to 7 of each of the four rows are red and 8 to 15 blue.
    for (int i = 0; i < 64; ++i) halves->rgba.insert(halves->rgba.end(), {std::uint8_t(i % 16 < 8 ? 255 : 0), 0, std::uint8_t(i % 16 < 8 ? 0 : 255), 255});
    struct Case {
        engine::PicturePtr picture;
        Color tint;
        Rgb expectLeft, expectRight;
    };
    // Over black, white at alpha 0.5 comes out near 128 and alpha 0 leaves black. The half turn
    // swaps the halves, so blue is expected on the left. That entry must stay last: the loop below
    // makes only the last one a raw image, and does not apply its tint.
    const Case cases[] = {
        {solid(255, 0, 0), {1, 1, 1, 1}, {255, 0, 0}, {255, 0, 0}},
        {nullptr, {0, 1, 0, 1}, {0, 255, 0}, {0, 255, 0}},
        {solid(255, 255, 255), {1, 1, 1, 0.5f}, {128, 128, 128}, {128, 128, 128}},
        {solid(0, 0, 255), {1, 1, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {halves, {1, 1, 1, 1}, {0, 0, 255}, {255, 0, 0}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        engine::UiRect rect{0.1f, 0.05f + 0.15f * float(i), 0.8f, 0.1f};
        if (i + 1 < std::size(cases)) {
            auto& image = world.create("image").add<engine::Image>();
            image.rect = rect, image.picture = cases[i].picture, image.color = cases[i].tint;
        } else {
            auto& raw = world.create("raw").add<engine::RawImage>();
            raw.rect = rect, raw.picture = cases[i].picture, raw.rotationDegrees = 180;
        }
    }
    auto window = render::SceneWindow::open(world, {});
    ASSERT_TRUE(window);
    world.step(1.f / 60);
    window->draw();
    const auto path = (std::filesystem::path(::testing::TempDir()) / "render_pictures.png").string();
    ASSERT_TRUE(window->saveScreenshot(path));
    auto png = PngProbe::read(path);
    ASSERT_TRUE(png);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The middle of the row laid out above: a top of 0.05 plus half the height of 0.1, then
        // 0.15 for each case, so case 4 is read at 0.7 of the view's height.
        const int y = int((0.1f + 0.15f * float(i)) * kViewHeight);
        SCOPED_TRACE(::testing::Message() << "case " << i);
        // The rectangles span 0.1 to 0.9 of the width, so 0.2 and 0.8 lie well inside the left and
        // right halves.
        EXPECT_LT(png->meanAround(int(0.2f * kViewWidth), y).distance(cases[i].expectLeft), 30);
        EXPECT_LT(png->meanAround(int(0.8f * kViewWidth), y).distance(cases[i].expectRight), 30);
    }
}

}  // namespace
}  // namespace kest::testing
