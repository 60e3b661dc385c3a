/*
 * Puts together one object that is drawn, turns and can be hit, by stacking a Drawable, two logo
 * behaviours and a Collider on it.
 */
#include "scenes/logo.hpp"

#include "engine/elements.hpp"
#include "flow/kest_logo.hpp"

namespace kest::scenes {

engine::SceneObject& buildLogo(engine::World& world, engine::Vec3 position) {
    auto& logo = world.create("KestLogo");
    logo.localPosition = position;
    auto& shape = logo.add<engine::Drawable>();
    shape.shape = engine::Shape::Logo;
    shape.color = {0.95f, 0.75f, 0.2f, 1};
    shape.size = {0.8f, 0.8f, 0.18f};
    logo.add<flow::KestLogoRotate>().RotateAmount = {0, 60, 0};
    logo.add<flow::KestLogoHandler>();
    // The hit area is independent of the drawn size, so resizing the logo means adjusting both.
    auto& hit = logo.add<engine::Collider>();
    hit.radius = 0.6f;
    hit.halfHeight = 0.6f;
    return logo;
}

}  // namespace kest::scenes
