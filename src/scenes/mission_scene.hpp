#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// The mission panel "Mission": the "MissionPanel" background, the mission's big tile, the
// hidden level decorations "Panel0" to "Panel5", a back control and the MissionManager.
void buildMissionScene(engine::World& world);

}  // namespace kest::scenes
