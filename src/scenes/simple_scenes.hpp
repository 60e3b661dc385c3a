#pragma once
#include <string>

#include "engine/world.hpp"

namespace kest::scenes {

// The "ar" and "ar_video" trigger screens: a title, a hint and a control that goes on to the
// mission's keeper.
void buildTriggerScene(engine::World& world, const std::string& title);

// A stage this version of the client does not offer yet: says so and leads back into the
// current activity.
void buildComingSoonScene(engine::World& world, const std::string& title);

}  // namespace kest::scenes
