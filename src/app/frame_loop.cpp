/*
 * Steps the world without a window until keepRunning returns false, either on the virtual clock or
 * paced in real time.
 */
#include "app/frame_loop.hpp"

#include "engine/frame_pacer.hpp"

namespace kest::app {

void runHeadless(engine::World& world, const HeadlessRun& run) {
    if (run.clock == engine::ClockKind::Virtual) {
        engine::VirtualClock clock(world, {.publish = run.virtualSeconds});
        while (run.keepRunning()) {
            if (run.beforeFrame) run.beforeFrame();
            clock.frame();
        }
        return;
    }
    // The pacer supplies each step's time delta and then sleeps until the next frame is due.
    engine::FramePacer pacer;
    while (run.keepRunning()) {
        if (run.beforeFrame) run.beforeFrame();
        world.step(pacer.nextDelta());
        pacer.sleepUntilNextFrame();
    }
}

}  // namespace kest::app
