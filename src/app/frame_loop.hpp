#pragma once
#include <functional>

#include "engine/world.hpp"

namespace kest::app {

// Runs frames paced in real time (engine/frame_pacer.hpp) until `keepRunning` fails.
void runHeadless(engine::World& world, const std::function<bool()>& keepRunning);

}  // namespace kest::app
