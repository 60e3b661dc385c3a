#pragma once
#include <functional>

#include "engine/world.hpp"

namespace kest::app {

// Runs frames at 60 per second of real time, each with the real time since the last one
// (at most 0.1 s, so a stalled machine does not make tiles jump), until `keepRunning` fails.
// Sleeps between frames, so an idle client uses little CPU.
void runHeadless(engine::World& world, const std::function<bool()>& keepRunning);

}  // namespace kest::app
