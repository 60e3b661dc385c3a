#pragma once
// Every scene of the client, registered by name.
#include "engine/world.hpp"

namespace kest::scenes {

// The first scene holds the navigation controller, which decides between sign-in and home.
inline constexpr const char* kFirstScene = "hexMain";

void registerScenes(engine::World& world);

}  // namespace kest::scenes
