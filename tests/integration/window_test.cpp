// The client's window against the demo server: the home board after sign-in shows the
// activities' colours where their tiles are projected, with their Chinese titles drawn, and a
// click at a tile's projected centre opens that activity.
#include <gtest/gtest.h>

#include <fstream>

#include "child_process.hpp"
#include "demo_server.hpp"
#include "window_environment.hpp"
#include "render/camera.hpp"
#include "render/png_probe.hpp"

using namespace kest::testing;

namespace {

constexpr int kWidth = 540, kHeight = 960;  // the window's default size

std::string script(const ScratchDir& dir, const std::string& body) {
    auto path = dir.path() / "window.drive";
    std::ofstream(path) << "wait-scene login 20\nwait 1.5\ntap FbLogo\nwait-scene hexMain 30\nwait-tiles 3 30\n" << body;
    return path.string();
}

kest::engine::Vec3 const kTileCentres[] = {{0, 0, 0}, {0.51f, 0, 0.2944f}, {-0.51f, 0, 0.2944f}};

}  // namespace

TEST(Window, HomeBoardShowsTheActivitiesAndAClickOpensOne) {
    ScratchDir dir;
    DemoServer server(dir);
    ASSERT_TRUE(server.ready());
    auto shot = (dir.path() / "home.png").string();
    kest::render::Camera camera(kWidth, kHeight);
    auto centre = camera.project(kTileCentres[1]);
    ASSERT_TRUE(centre);
    auto drive = script(dir, "screenshot " + shot + "\nclick " + std::to_string(int(centre->x)) + " " +
                                 std::to_string(int(centre->y)) + "\nwait 1\nexpect-stage Activity\n");
    auto run = runChild(KEST_BIN, {"--drive", drive, "--run-for", "90"}, windowEnvironment(dir, server), 120);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("GM: select activity: 2"), std::string::npos) << run.output;

    auto png = PngProbe::read(shot);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width(), kWidth);
    // Activity colours of the demo data: 1 blue (0.2, 0.4, 0.6), 2 red (0.8, 0.3, 0.2),
    // 3 green (0.3, 0.7, 0.3); a patch a little below each centre, clear of the title.
    auto dominant = [](const Rgb& c) { return c.r > c.g && c.r > c.b ? 'r' : c.g > c.b ? 'g' : 'b'; };
    const char expected[] = {'b', 'r', 'g'};
    for (int i = 0; i < 3; ++i) {
        auto p = camera.project(kTileCentres[i] + kest::engine::Vec3{0, 0, -0.05f});
        ASSERT_TRUE(p);
        Rgb colour = png->meanAround(int(p->x), int(p->y), 3);
        EXPECT_EQ(dominant(colour), expected[i]) << "tile " << i << " at " << p->x << "," << p->y << ": " << colour.r
                                                 << " " << colour.g << " " << colour.b;
    }
    // The title of tile 0 ("城市探索") lies towards +z on its top face: there is ink there, in
    // strokes (many pixels, not a box outline) that differ from the tile's own colour.
    auto title = camera.project(kTileCentres[0] + kest::engine::Vec3{0, 0.05f, 0.11f});
    ASSERT_TRUE(title);
    PixelRect titleBox{int(title->x) - 30, int(title->y) - 8, 60, 16};
    Rgb tileColour = png->meanAround(int(title->x), int(title->y) + 14, 2);
    EXPECT_GT(png->inkPixels(titleBox, tileColour, 60), 40) << "no title drawn";
}
