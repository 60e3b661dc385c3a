#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// The member screen "UserInfo": the texts "activity", "userInfo", "userAddress" (with the bare
// address selectable in "addressCopy") and "gotPoint", the hidden badges "level1" to "level5"
// and effects "firework" and "finalFirework", the controls "Redeem" and "BackToActivity", the
// hidden notice "unknownWrites" of writes whose outcome is unknown (its text
// "unknownWritesText" and its control "dismissUnknown"), and the UserInfoHandler that ties
// them together.
void buildUserInfoScene(engine::World& world);

}  // namespace kest::scenes
