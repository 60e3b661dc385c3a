#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// The spinning logo "KestLogo": pressed it spins up, released it opens the user menu, and
// "SpeedUp" sends it spinning out of view.
engine::SceneObject& buildLogo(engine::World& world, engine::Vec3 position);

}  // namespace kest::scenes
