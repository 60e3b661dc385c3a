/*
 * Steps an image's alpha along a straight line once a frame until the duration has passed.
 */
#include "hex/fade.hpp"

#include <algorithm>

#include "engine/awaitables.hpp"

namespace kest::hex {

engine::Task<> fadeAlpha(engine::World& world, engine::Ref<engine::Image> image, float duration, bool fadingOut) {
    float elapsed = 0;
    // Read once: r, g and b are held at their starting values for the whole fade.
    engine::Color base = image ? image->color : engine::Color{};
    while (elapsed < duration) {
        co_await engine::nextFrame();
        elapsed += world.deltaTime();
        float t = std::clamp(elapsed / duration, 0.f, 1.f);
        if (auto* img = image.get()) img->color = {base.r, base.g, base.b, fadingOut ? 1 - t : t};
    }
}

}  // namespace kest::hex
