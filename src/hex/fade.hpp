#pragma once
// One half of a background cross-fade, shared by the board and the mission panel.
#include "engine/elements.hpp"
#include "engine/task.hpp"
#include "engine/world.hpp"

namespace kest::hex {

// Runs the image's alpha from opaque to transparent (fadingOut) or back over `duration`
// seconds, one step a frame; r, g and b stay. Writes are skipped once the image is gone.
engine::Task<> fadeAlpha(engine::World& world, engine::Ref<engine::Image> image, float duration, bool fadingOut);

}  // namespace kest::hex
