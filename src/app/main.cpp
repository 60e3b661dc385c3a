// kest: the client program, and `kest prefs` for its preference store.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/client.hpp"
#include "app/command_line.hpp"
#include "app/driver.hpp"
#include "app/frame_loop.hpp"
#include "app/outbox_command.hpp"
#include "app/prefs_command.hpp"
#include "backends/system/xdg_paths.hpp"
#include "engine/log.hpp"
#include "platform/system.hpp"
#include "scenes/scenes.hpp"
#ifdef KEST_WITH_WINDOW
#include "render/window.hpp"
#endif

namespace {

std::atomic<bool> stopRequested{false};

void onSignal(int) { stopRequested = true; }

std::optional<std::string> environment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kest;
    app::CommandLine cl;
    app::AppSettings settings;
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
    if (!cl.logFile.empty()) setLogSink(timestampedSink(cl.logFile));

    try {
        if (cl.mode == app::CommandLine::Mode::Prefs) return app::runPrefsCommand(*app::openPrefs(settings), cl.prefsArgs, std::cout, std::cerr);
        if (cl.mode == app::CommandLine::Mode::Outbox) return app::listOutbox(*app::openOutbox(settings), std::cout);

        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::vector<app::DriverStep> script;
        if (!cl.driveScript.empty()) {
            std::ifstream in(cl.driveScript);
            if (!in) throw std::runtime_error("cannot read the driver script " + cl.driveScript);
            std::stringstream text;
            text << in.rdbuf();
            script = app::parseDriverScript(text.str());
        }
        app::Client client(settings);
        std::shared_ptr<app::DriverStatus> driven;
        if (!cl.driveScript.empty()) driven = app::startDriver(client.world(), std::move(script));
        auto started = std::chrono::steady_clock::now();
        auto keepRunning = [&] {
            if (stopRequested || client.system().quitRequested()) return false;
            if (driven && *driven != app::DriverStatus::Running) return false;
            if (cl.runFor < 0) return true;
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() < cl.runFor;
        };
        client.world().loadSceneNow(scenes::kFirstScene);
        // A driven run passes only when its script has passed.
        auto exitCode = [&](int code) {
            if (driven && *driven != app::DriverStatus::Passed) {
                if (*driven == app::DriverStatus::Running) logError("driver: FAILED: the run ended before the script");
                return 1;
            }
            return code;
        };
        if (cl.headless) {
            app::runHeadless(client.world(), keepRunning, [&] { client.beforeFrame({}); });
            return exitCode(0);
        }
#ifdef KEST_WITH_WINDOW
        render::WindowOptions window;
        window.renderer = cl.renderer == "gl"         ? render::RendererChoice::Gl
                          : cl.renderer == "software" ? render::RendererChoice::Software
                                                      : render::RendererChoice::Auto;
        window.width = cl.windowWidth;
        window.height = cl.windowHeight;
        window.screenshotPath = cl.screenshotPath;
        if (!cl.screenshotPath.empty()) window.screenshotAfter = cl.screenshotAfter;
        window.beforeFrame = [&](const render::HostWindow& host) {
            client.beforeFrame({host.x11Window, host.width, host.height});
        };
        return exitCode(render::runWindow(client.world(), window, keepRunning));
#else
        std::cerr << "kest: built without the window; run with --headless\n";
        return 2;
#endif
    } catch (const std::exception& e) {
        logError(std::string("kest: ") + e.what());
        return 1;
    }
}
