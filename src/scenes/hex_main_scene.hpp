#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// The home board: the navigation controller, the "MainPanel" background, the logo with the
// user menu, the update button and a back tile that leads out of an activity.
void buildHexMainScene(engine::World& world);

}  // namespace kest::scenes
