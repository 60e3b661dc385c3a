#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// "ActivityMice", an activity with a scene of its own: play leads into the activity's
// missions, back to the home board; a tree on a random timer and a battle flag that an
// animation follows.
void buildActivityMiceScene(engine::World& world);

}  // namespace kest::scenes
