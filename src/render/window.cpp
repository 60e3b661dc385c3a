/*
 * Runs the frame loop: events first, then the window's size into the world, the caller's hook, the
 * world's step and the drawing. Screenshots come between drawing and presenting, because SDL does
 * not promise the back buffer's contents after a present.
 */
#include "render/window.hpp"

#include <chrono>

#include "engine/frame_pacer.hpp"
#include "engine/log.hpp"
#include "render/scene_window.hpp"

namespace kest::render {

int runWindow(engine::World& world, const WindowOptions& options, std::function<bool()> keepRunning) {
    auto window = SceneWindow::open(world, options);
    if (!window) return 1;
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    engine::FramePacer pacer;
    const bool wantsScreenshot = !options.screenshotPath.empty();
    while (!keepRunning || keepRunning()) {  // no predicate: until the window is closed
        if (!window->handleEvents()) break;
        HostWindow host = window->host();
        world.screen() = {host.width, host.height};
        if (options.beforeFrame) options.beforeFrame(host);
        world.step(pacer.nextDelta());
        window->draw();
        // Clearing the path through the reference makes the request count once, even when writing
        // failed; such a failure is logged and the loop goes on.
        if (std::string& asked = world.view().screenshotPath; !asked.empty()) {
            if (!window->saveScreenshot(asked)) logError("window: the screenshot " + asked + " could not be written");
            asked.clear();
        }
        // Tested after drawing, so even a delay of 0 or less captures one complete frame.
        if (wantsScreenshot && std::chrono::duration<double>(clock::now() - start).count() >= options.screenshotAfter)
            return window->saveScreenshot(options.screenshotPath) ? 0 : 1;
        window->present();
        // Also with vsync: an offscreen or virtual display may report it and never wait.
        pacer.sleepUntilNextFrame();
    }
    if (wantsScreenshot) {
        logError("window: closed before the screenshot was due");
        return 1;
    }
    return 0;
}

}  // namespace kest::render
