#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// The redeem screen "Redeem": the live preview "Background", the message "msgText", the
// confirm control "confirmBtn" (hidden until a gift can be paid), the control "Back" and the
// RedeemHandler that ties them together.
void buildRedeemScene(engine::World& world);

}  // namespace kest::scenes
