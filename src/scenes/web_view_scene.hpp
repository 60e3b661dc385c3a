#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// A "post" mission's web page between a header with the activity's and the mission's names,
// and "BackButton" back into the activity.
void buildWebViewScene(engine::World& world);

}  // namespace kest::scenes
