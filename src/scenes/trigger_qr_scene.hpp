#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// The QR trigger screen ("trigger_qr_api" and "trigger_qr_match"): the camera's live preview,
// the trigger's hint, the message line and the way back to the mission panel.
void buildTriggerQrScene(engine::World& world);

}  // namespace kest::scenes
