#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// The table game screen "TableGame": the code or camera square at the top, the role lines
// and the role buttons below it, and the way back to the home screen.
void buildTableGameScene(engine::World& world);

}  // namespace kest::scenes
