// kest: the client program, `kest prefs` and `kest outbox list` for its stores, and
// `kest rehearse`, an organiser's dry run of every mission.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/client.hpp"
#include "app/command_line.hpp"
#include "app/driver.hpp"
#include "app/frame_loop.hpp"
#include "app/outbox_command.hpp"
#include "app/prefs_command.hpp"
#include "app/rehearse_command.hpp"
#include "backends/system/xdg_paths.hpp"
#include "engine/log.hpp"
#include "platform/system.hpp"
#include "scenes/scenes.hpp"
#ifdef KEST_WITH_WINDOW
#include "app/window_module.hpp"
#endif

namespace {

using namespace kest;

std::atomic<bool> stopRequested{false};

void onSignal(int) { stopRequested = true; }

std::optional<std::string> environment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// Reads the command line and the settings it leads to; the exit code when the program ends
// here (help, the version, a command line or settings it cannot use).
std::optional<int> readArguments(int argc, char** argv, app::CommandLine& cl, app::AppSettings& settings) {
    try {
        cl = app::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (cl.mode == app::CommandLine::Mode::Help) {
            std::cout << app::kUsage;
            return 0;
        }
        auto config = cl.configFile ? std::filesystem::path(*cl.configFile) : backends::xdgConfigHome() / "config.toml";
        settings = app::resolveSettings(cl.settings, environment, config);
    } catch (const std::exception& e) {
        std::cerr << "kest: " << e.what() << "\n" << app::kUsage;
        return 2;
    }
    if (cl.mode == app::CommandLine::Mode::Version) {
        std::cout << "kest " << settings.client.version << "\n";
        return 0;
    }
    return std::nullopt;
}

// `kest prefs …` and `kest outbox list` work on the stores and end; other modes run the client.
std::optional<int> runStoreCommand(const app::CommandLine& cl, const app::AppSettings& settings) {
    if (cl.mode == app::CommandLine::Mode::Prefs)
        return app::runPrefsCommand(*app::openPrefs(settings), cl.prefsArgs, std::cout, std::cerr);
    if (cl.mode == app::CommandLine::Mode::Outbox) return app::listOutbox(*app::openOutbox(settings), std::cout);
    return std::nullopt;
}

std::vector<app::DriverStep> readDriverScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the driver script " + path);
    std::stringstream text;
    text << in.rdbuf();
    return app::parseDriverScript(text.str());
}

// A driven run passes only when its script has passed.
int drivenExitCode(const std::shared_ptr<app::DriverStatus>& driven, int code) {
    if (!driven || *driven == app::DriverStatus::Passed) return code;
    if (*driven == app::DriverStatus::Running) logError("driver: FAILED: the run ended before the script");
    return 1;
}

#ifdef KEST_WITH_WINDOW
render::WindowOptions windowOptions(const app::CommandLine& cl, const app::AppSettings& settings, app::Client& client) {
    render::WindowOptions window;
    window.renderer = cl.renderer == "gl"         ? render::RendererChoice::Gl
                      : cl.renderer == "software" ? render::RendererChoice::Software
                                                  : render::RendererChoice::Auto;
    window.width = cl.windowWidth;
    window.height = cl.windowHeight;
    window.textScale = settings.textScale;
    window.screenshotPath = cl.screenshotPath;
    if (!cl.screenshotPath.empty()) window.screenshotAfter = cl.screenshotAfter;
    window.beforeFrame = [&client](const render::HostWindow& host) {
        client.beforeFrame({host.x11Window, host.width, host.height});
    };
    return window;
}
#endif

// Runs the client, headless or in its window, until it is asked to end, --run-for has passed
// or the driver script has ended.
// `virtualSeconds` is given for a run on the virtual clock.
int runClient(const app::CommandLine& cl, const app::AppSettings& settings,
              const std::shared_ptr<engine::VirtualSeconds>& virtualSeconds) {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::vector<app::DriverStep> script;
    if (!cl.driveScript.empty()) script = readDriverScript(cl.driveScript);
    app::Client client(settings);
    std::shared_ptr<app::DriverStatus> driven;
    if (!cl.driveScript.empty()) driven = app::startDriver(client.world(), std::move(script));
    if (!cl.headless && settings.clock == engine::ClockKind::Virtual)
        logError("clock: the virtual clock is for headless runs; the window runs on real time");
    // --run-for counts seconds of the run's clock: virtual ones on the virtual clock.
    auto started = std::chrono::steady_clock::now();
    auto keepRunning = [&] {
        if (stopRequested || client.system().quitRequested()) return false;
        if (driven && *driven != app::DriverStatus::Running) return false;
        if (cl.runFor < 0) return true;
        if (virtualSeconds) return client.world().time() < cl.runFor;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() < cl.runFor;
    };
    client.world().loadSceneNow(scenes::kFirstScene);
    if (cl.headless) {
        app::runHeadless(client.world(), {.keepRunning = keepRunning,
                                          .beforeFrame = [&] { client.beforeFrame({}); },
                                          .clock = settings.clock,
                                          .virtualSeconds = virtualSeconds});
        return drivenExitCode(driven, 0);
    }
#ifdef KEST_WITH_WINDOW
    return drivenExitCode(driven, app::runWindowModule(settings.windowModule, client.world(),
                                                       windowOptions(cl, settings, client), keepRunning));
#else
    std::cerr << "kest: built without the window; run with --headless\n";
    return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    app::CommandLine cl;
    app::AppSettings settings;
    if (auto exitCode = readArguments(argc, argv, cl, settings)) return *exitCode;
    // On the virtual clock the written log folds and caps its lines by virtual seconds, so it
    // holds the lines a real run would.
    std::shared_ptr<engine::VirtualSeconds> virtualSeconds;
    const bool headless = (cl.mode == app::CommandLine::Mode::Run && cl.headless) || cl.mode == app::CommandLine::Mode::Rehearse;
    if (headless && settings.clock == engine::ClockKind::Virtual)
        virtualSeconds = std::make_shared<engine::VirtualSeconds>();
    if (!cl.logFile.empty() || virtualSeconds) {
        LogFoldOptions fold;
        if (virtualSeconds) fold.now = [virtualSeconds] { return virtualSeconds->now(); };
        setLogSink(timestampedSink(cl.logFile, fold));
    }
    try {
        if (auto exitCode = runStoreCommand(cl, settings)) return *exitCode;
        if (cl.mode == app::CommandLine::Mode::Rehearse) {
            std::signal(SIGINT, onSignal);
            std::signal(SIGTERM, onSignal);
            return app::runRehearsal(cl, settings, {.stopRequested = [] { return stopRequested.load(); },
                                                    .virtualSeconds = virtualSeconds,
                                                    .out = std::cout,
                                                    .err = std::cerr});
        }
        return runClient(cl, settings, virtualSeconds);
    } catch (const std::exception& e) {
        logError(std::string("kest: ") + e.what());
        return 1;
    }
}
