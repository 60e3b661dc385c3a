#pragma once
// The background cross-fade of the board and the mission panel.
#include "engine/elements.hpp"
#include "engine/task.hpp"
#include "engine/world.hpp"

namespace kest::helpers {

// Runs the image's alpha down to transparent over `duration` seconds, one step a frame, waits
// until `next` holds a picture, shows it and runs the alpha back up to opaque. r, g and b stay;
// writes are skipped once the image is gone. `next` is read while the task waits, so it must
// live as long as the task (a field of the behaviour that owns it).
engine::Task<> crossFade(engine::World& world, engine::Ref<engine::Image> image, const engine::PicturePtr& next,
                         float duration);

}  // namespace kest::helpers
