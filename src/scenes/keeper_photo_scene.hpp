#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// The photo post keeper: the mission's instructions, a take and a pick control, and a way
// back into the activity; the camera plugin's reports go to the object "CameraCapture".
void buildKeeperPhotoScene(engine::World& world);

}  // namespace kest::scenes
