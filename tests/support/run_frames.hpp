#pragma once
// Driving a world over real peers: frames of 1/60 s of world time, a couple of milliseconds of
// real time apart, so that answers from loopback servers and worker threads get in between.
#include <chrono>
#include <functional>
#include <thread>

#include "engine/world.hpp"

namespace kest::testing {

// Frames until `done` holds; false once `limitSeconds` of real time have passed without it.
inline bool runFramesUntil(engine::World& world, const std::function<bool()>& done, double limitSeconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        world.step(1.f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace kest::testing
