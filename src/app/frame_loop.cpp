#include "app/frame_loop.hpp"

#include "engine/frame_pacer.hpp"

namespace kest::app {

void runHeadless(engine::World& world, const std::function<bool()>& keepRunning,
                 const std::function<void()>& beforeFrame) {
    engine::FramePacer pacer;
    while (keepRunning()) {
        if (beforeFrame) beforeFrame();
        world.step(pacer.nextDelta());
        pacer.sleepUntilNextFrame();
    }
}

}  // namespace kest::app
