// What the kest program loads: `--version` and a headless run nothing of the window (SDL), of
// the AR screens (OpenCV, GStreamer) or of the web view (GTK); a window run loads the window
// module and SDL when it opens; without the module a window run ends at once and says why.
// The dynamic loader's own account (LD_DEBUG=libs) names every library it loads, dlopen too.
#include <gtest/gtest.h>

#include <sstream>

#include "child_process.hpp"
#include "support/closed_port.hpp"
#include "window_environment.hpp"

using namespace kest::testing;

namespace {

const char* const kLoadedOnDemand[] = {"kest-window.so", "/libSDL2", "kest-ar.so", "/libopencv_core",
                                       "/libgstreamer-1.0", "kest-desktop-ui.so", "/libgtk-3"};

std::map<std::string, std::string> environment(const ScratchDir& dir) {
    return {{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
            {"KEST_DATA_DIR", (dir.path() / "data").string()},
            {"KEST_SERVER", "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/"},
            {"SDL_VIDEODRIVER", "offscreen"},
            {"SDL_RENDER_DRIVER", "software"},
            {"LSAN_OPTIONS", kClientLeakOptions},
            {"LD_DEBUG", "libs"}};
}

// Whether the loader ran the initialisers of a library whose path holds `library`.
bool loaded(const ChildResult& run, const std::string& library) {
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("calling init: ") != std::string::npos && line.find(library) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(StartLibraries, VersionAndHeadlessRunsLoadNothingOfTheWindowTheArScreensOrTheWebView) {
    const std::vector<std::string> runs[] = {{"--version"}, {"--headless", "--run-for", "1"}};
    for (const auto& args : runs) {
        SCOPED_TRACE(args.front());
        ScratchDir dir;
        auto run = runChild(KEST_BIN, args, environment(dir), 60);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_TRUE(loaded(run, "/libc.so")) << "no account of the loaded libraries: " << run.output;
        for (const char* library : kLoadedOnDemand) EXPECT_FALSE(loaded(run, library)) << library;
    }
}

TEST(StartLibraries, AWindowLoadsTheWindowModuleAndWithoutItEndsSayingWhy) {
    ScratchDir dir;
    auto shot = (dir.path() / "shot.png").string();
    auto shown = runChild(KEST_BIN, {"--screenshot", shot, "--screenshot-after", "0.5", "--renderer", "software"},
                          environment(dir), 60);
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    EXPECT_TRUE(loaded(shown, "kest-window.so"));
    EXPECT_TRUE(loaded(shown, "/libSDL2"));
    EXPECT_TRUE(std::filesystem::exists(shot));

    auto env = environment(dir);
    env["KEST_WINDOW_MODULE"] = (dir.path() / "gone" / "kest-window.so").string();
    env.erase("LD_DEBUG");
    auto missing = runChild(KEST_BIN, {"--run-for", "5"}, env, 60);
    EXPECT_NE(missing.exitCode, 0) << missing.output;
    EXPECT_NE(missing.output.find("kest: 無法開啟視窗，程式即將結束。"), std::string::npos) << missing.output;
    EXPECT_NE(missing.output.find("window: cannot load the window module: " + env["KEST_WINDOW_MODULE"]), std::string::npos)
        << missing.output;
}
