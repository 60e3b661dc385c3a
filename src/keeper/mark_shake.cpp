/*
 * Turns a change in the Animator's play counter into a timed sideways swing that fades out around
 * the position noted in Start.
 */
#include "keeper/mark_shake.hpp"

#include <cmath>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace kest::keeper {

void MarkShake::Start() {
    // Plays counted before Start are taken as seen and cause no shake.
    if (auto* anim = object().get<engine::Animator>()) seenPlays_ = anim->plays;
    if (auto* m = mark.get()) {
        restX_ = m->rect.x;
        m->object().setActive(false);
    }
}

void MarkShake::Update() {
    auto* anim = object().get<engine::Animator>();
    engine::Element* m = mark.get();
    if (!anim || !m) return;
    if (anim->plays != seenPlays_) {
        seenPlays_ = anim->plays;
        if (anim->state == "MarkNo") left_ = duration;
    }
    if (left_ <= 0) return;
    left_ -= world().deltaTime();
    const bool done = left_ <= 0;
    const float t = duration - left_;
    const float fade = done ? 0 : left_ / duration;
    // The last frame has fade 0, which puts the mark back exactly at restX_.
    m->rect.x = restX_ + amplitude * fade * std::sin(t * shakesPerSecond * 2 * 3.14159265f);
    m->object().setActive(!done);
}

}  // namespace kest::keeper
