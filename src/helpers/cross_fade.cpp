/*
 * Swaps the picture of an image between two frame-by-frame alpha ramps, holding it transparent in
 * between for as long as the new picture is missing.
 */
#include "helpers/cross_fade.hpp"

#include <algorithm>

#include "engine/awaitables.hpp"

namespace kest::helpers {

namespace {

enum class Fade { Out, In };

engine::Task<> fadeAlpha(engine::World& world, engine::Ref<engine::Image> image, float duration, Fade direction) {
    float elapsed = 0;
    engine::Color base = image ? image->color : engine::Color{};
    while (elapsed < duration) {
        co_await engine::nextFrame();
        elapsed += world.deltaTime();
        // The last frame overshoots: 0.52 s of 0.5 clamps to t = 1, so the ramp ends at exactly 0
        // or 1.
        float t = std::clamp(elapsed / duration, 0.f, 1.f);
        if (auto* img = image.get()) img->color = {base.r, base.g, base.b, direction == Fade::Out ? 1 - t : t};
    }
}

}  // namespace

engine::Task<> crossFade(engine::World& world, engine::Ref<engine::Image> image, const engine::PicturePtr& next,
                         float duration) {
    co_await fadeAlpha(world, image, duration, Fade::Out);
    while (!next) co_await engine::nextFrame();
    // Looked up again, since the image may have gone during the waits.
    auto* img = image.get();
    if (!img) co_return;
    img->picture = next;
    co_await fadeAlpha(world, image, duration, Fade::In);
}

}  // namespace kest::helpers
