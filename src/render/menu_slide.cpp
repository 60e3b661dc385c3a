/*
 * Turns a menu's open flag into an eased sideways shift. beginFrame must run once per frame before
 * the shift calls: it stores the time step, drops menus not asked about since its last call and
 * clears the marks that let each menu advance once per frame, however many of its objects ask.
 */
#include "render/menu_slide.hpp"

#include <algorithm>

#include "engine/elements.hpp"
#include "engine/scene_object.hpp"

namespace kest::render {

void MenuSlide::beginFrame(float dt) {
    dt_ = dt;
    std::erase_if(slides_, [](auto& kv) { return !kv.second.seen; });
    for (auto& [id, s] : slides_) s.seen = false;
}

float MenuSlide::shift(const engine::SceneObject& object) {
    const engine::SceneObject* menu = &object;
    while (menu && menu->name != "UserMenu") menu = menu->parent();
    if (!menu) return 0;
    const auto* animator = menu->get<engine::Animator>();
    if (!animator) return 0;
    Slide& s = slides_[menu->id()];
    const float target = animator->getBool("Open") ? 1.f : 0.f;
    if (s.fresh) {  // a menu shows as it is when it appears; it slides on changes only
        s.progress = target;
        s.fresh = false;
    } else if (!s.seen) {
        const float step = dt_ / kSeconds;
        s.progress = target > s.progress ? std::min(target, s.progress + step) : std::max(target, s.progress - step);
    }
    s.seen = true;
    // Smoothstep, slow at both ends: progress 0.25 gives 0.0625 * 2.5 = 0.156, a shift of 0.844.
    const float eased = s.progress * s.progress * (3 - 2 * s.progress);
    return 1 - eased;
}

}  // namespace kest::render
