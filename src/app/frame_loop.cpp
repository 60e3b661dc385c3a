#include "app/frame_loop.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kest::app {

void runHeadless(engine::World& world, const std::function<bool()>& keepRunning) {
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60));
    auto last = clock::now() - frame;
    auto next = clock::now();
    while (keepRunning()) {
        auto now = clock::now();
        float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.f, 0.1f);
        last = now;
        world.step(dt);
        next += frame;
        if (next < clock::now()) next = clock::now();
        std::this_thread::sleep_until(next);
    }
}

}  // namespace kest::app
