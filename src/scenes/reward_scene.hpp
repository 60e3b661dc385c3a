#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// The result screen "Reward": the reward texts, the link control "GotoURL" labelled by
// "moreInfo", the controls "againButton" and "BackToActivity", the hidden level badges
// "level1" to "level5", stars "star1" to "star3", the effects "firework" and
// "finalFirework", and the ScreenChange that ties them together.
void buildRewardScene(engine::World& world);

}  // namespace kest::scenes
