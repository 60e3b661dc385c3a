#include "app/frame_loop.hpp"

#include "engine/frame_pacer.hpp"

namespace kest::app {

void runHeadless(engine::World& world, const std::function<bool()>& keepRunning) {
    engine::FramePacer pacer;
    while (keepRunning()) {
        world.step(pacer.nextDelta());
        pacer.sleepUntilNextFrame();
    }
}

}  // namespace kest::app
