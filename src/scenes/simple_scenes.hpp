#pragma once
#include <string>

#include "engine/world.hpp"

namespace kest::scenes {

// The "ar" and "ar_video" trigger screens: a title, a hint and a control that goes on to the
// mission's keeper.
void buildTriggerScene(engine::World& world, const std::string& title);

}  // namespace kest::scenes
