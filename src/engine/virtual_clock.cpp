/*
 * Runs a world frame by frame on counted time, jumping over stretches in which nothing but timers
 * waits.
 */
#include "engine/virtual_clock.hpp"

#include <chrono>
#include <cmath>

namespace kest::engine {

VirtualClock::VirtualClock(World& world, Options options) : world_(world), options_(std::move(options)) {
    world_.useManualClock(std::chrono::system_clock::now());
}

void VirtualClock::frame() {
    bool idle = false;
    if (!world_.ioPending())
        if (std::optional<double> quiet = world_.quietUntil()) {
            idle = std::isinf(*quiet);
            if (!idle) {
                double before = world_.time();
                world_.skipTo(*quiet, kFrame);
                skipped_ += world_.time() - before;
            }
        }
    world_.step(kFrame);
    if (options_.publish) options_.publish->set(world_.time());
    // Pending work is asked about again, since the step itself may have begun or ended some; an
    // infinite quiet gives no moment to skip to.
    if (idle || world_.ioPending()) pacer_.sleepUntilNextFrame();
}

}  // namespace kest::engine
