#pragma once
#include <functional>

#include "engine/virtual_clock.hpp"
#include "engine/world.hpp"

namespace kest::app {

struct HeadlessRun {
    std::function<bool()> keepRunning;  // checked before every frame; the run ends when it fails
    std::function<void()> beforeFrame;  // when given, before each step of the world
    // Real: frames paced in real time (engine/frame_pacer.hpp). Virtual: engine/virtual_clock.hpp.
    engine::ClockKind clock = engine::ClockKind::Real;
    // On the virtual clock, when given: kept at the world's time (for the written log's folding).
    std::shared_ptr<engine::VirtualSeconds> virtualSeconds;
};

// Runs frames until `run.keepRunning` fails.
void runHeadless(engine::World& world, const HeadlessRun& run);

}  // namespace kest::app
