// Every screen of the client's road, in its window against the demo server, read back from
// the screenshots the scripted user takes: each text drawn complete (no replacement mark, in
// any frame), in at least 4.5:1 contrast over what lies behind it (3:1 from 24 px), no line
// under 12 px, and each inside the view and its box without overlapping another. The road is
// walked in windows of several sizes and with texts twice as large.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "demo_server.hpp"
#include "render/drawn_text_checks.hpp"
#include "render/png_probe.hpp"
#include "window_environment.hpp"

using namespace kest::testing;

namespace {

// The screens in the order the scripted user reaches them: the steps that lead there from
// the screen before, then a screenshot of it.
struct Screen {
    const char* name;
    const char* steps;
};
const Screen kRoad[] = {
    {"login", "wait-scene login 20\nwait 1.5\n"},
    {"home", "tap FbLogo\nwait-scene hexMain 30\nwait-tiles 3 30\nwait 1.5\n"},
    // Tiles fly in and push each other to their places: a screenshot in flight shows titles
    // over each other, so the boards get time to come to rest also on a busy machine.
    {"activity", "tap-tile 0\nwait 0.5\nwait-tiles 2\nwait 3.5\n"},
    {"mission panel", "tap-tile 0\nwait-scene Mission 10\nwait 2\n"},
    {"check-in question", "tap MissionHex\nwait-scene keeper_question 10\nwait 1\n"},
    {"check-in answered", "type 小明\n"},
    {"result", "submit\nwait-scene Reward 10\nwait 3\n"},
    {"activity with a completed mission", "tap BackToActivity\nwait-scene hexMain 10\nwait 0.5\nwait-tiles 2\nwait 3.5\n"},
    {"member", "tap-tile 0\nwait-scene UserInfo 10\nwait 2\n"},
    {"redeem", "tap Redeem\nwait-scene Redeem 10\ncamera " KEST_SOURCE_DIR "/tools/demo/qr/gift-tea.png\nwait 2\n"},
};

struct WindowCase {
    const char* name;
    int width, height;
    const char* textScale;
};
const WindowCase kWindows[] = {{"Portrait", 540, 960, "1.0"},  {"Large", 1080, 1920, "1.0"}, {"Small", 360, 640, "1.0"},
                               {"Landscape", 960, 540, "1.0"}, {"TextsTwiceAsLarge", 540, 960, "2.0"}};

std::string shotOf(const ScratchDir& dir, std::size_t screen) { return (dir.path() / ("screen" + std::to_string(screen) + ".png")).string(); }

class ScreenTexts : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ScreenTexts, EveryScreenDrawsItsTextsCompleteReadableAndInRoom) {
    const WindowCase& window = GetParam();
    ScratchDir dir;
    DemoServer server(dir);
    ASSERT_TRUE(server.ready());
    std::ostringstream script;
    for (std::size_t i = 0; i < std::size(kRoad); ++i) script << kRoad[i].steps << "screenshot " << shotOf(dir, i) << "\n";
    const auto drive = dir.path() / "road.drive";
    std::ofstream(drive) << script.str();
    const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
    auto run = runChild(KEST_BIN,
                        {"--drive", drive.string(), "--run-for", "100", "--window-size", size, "--text-scale", window.textScale, "--camera",
                         KEST_SOURCE_DIR "/tools/demo/qr/no-code.png"},
                        windowEnvironment(dir, server), 115);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("replacement mark"), std::string::npos) << "a frame showed a text with a missing glyph:\n" << run.output;

    for (std::size_t i = 0; i < std::size(kRoad); ++i) {
        SCOPED_TRACE(kRoad[i].name);
        auto png = PngProbe::read(shotOf(dir, i));
        ASSERT_TRUE(png);
        ASSERT_EQ(png->width(), window.width);
        const auto texts = readDrawnTexts(shotOf(dir, i));
        EXPECT_FALSE(texts.empty()) << "no texts recorded";
        for (const std::string& fault : textFaults(*png, texts, {})) ADD_FAILURE() << kRoad[i].name << ": " << fault;
    }
}

void PrintTo(const WindowCase& window, std::ostream* out) { *out << window.name; }

INSTANTIATE_TEST_SUITE_P(Windows, ScreenTexts, ::testing::ValuesIn(kWindows), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
