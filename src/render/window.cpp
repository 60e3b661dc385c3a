#include "render/window.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/log.hpp"
#include "render/scene_window.hpp"

namespace kest::render {

int runWindow(engine::World& world, const WindowOptions& options, std::function<bool()> keepRunning) {
    auto window = SceneWindow::open(world, options);
    if (!window) return 1;
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60));
    const auto start = clock::now();
    auto last = start - frame;
    auto next = start;
    const bool wantsScreenshot = !options.screenshotPath.empty();
    while (!keepRunning || keepRunning()) {  // no predicate: until the window is closed
        if (!window->handleEvents()) break;
        const auto now = clock::now();
        // At most 0.1 s a frame, so that a stalled machine does not make tiles jump.
        world.step(std::clamp(std::chrono::duration<float>(now - last).count(), 0.f, 0.1f));
        last = now;
        window->draw();
        if (wantsScreenshot && std::chrono::duration<double>(clock::now() - start).count() >= options.screenshotAfter)
            return window->saveScreenshot(options.screenshotPath) ? 0 : 1;
        window->present();
        if (!window->hasVsync()) {  // pace the frames ourselves
            next += frame;
            if (next < clock::now()) next = clock::now();
            std::this_thread::sleep_until(next);
        }
    }
    if (wantsScreenshot) {
        logError("window: closed before the screenshot was due");
        return 1;
    }
    return 0;
}

}  // namespace kest::render
