#pragma once
#include <functional>

#include "engine/world.hpp"

namespace kest::app {

// Runs frames paced in real time (engine/frame_pacer.hpp) until `keepRunning` fails;
// `beforeFrame`, when given, before each step of the world.
void runHeadless(engine::World& world, const std::function<bool()>& keepRunning,
                 const std::function<void()>& beforeFrame = {});

}  // namespace kest::app
