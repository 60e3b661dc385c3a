#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// The light keeper "keeper_mqtt": the whole window is the camera's background colour, which
// the keeper "mqttTest" drives; its children "txtMessage" (the show's text, large and
// centred) and "txtStatus" (the connection's state); and a small "BackButton" into the
// activity.
void buildLightScene(engine::World& world);

}  // namespace kest::scenes
