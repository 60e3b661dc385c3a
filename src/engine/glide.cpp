/*
 * Starts a glide by giving the owner's body a velocity, a target and this awaiter as waiter, or
 * falls back to a one-frame wait.
 */
#include "engine/glide.hpp"

#include <utility>

#include "engine/log.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace kest::engine {

void GlideAwaiter::waitIn(World& world) {
    Body* body = owner_->body();
    if (!body || !owner_->collider()) {
        logError("glide: " + owner_->name + " has no body and collider to move it; its task goes on next frame without it");
        FrameAwaiter::waitIn(world);
        return;
    }
    const Vec3 way = target_ - owner_->position();
    // The negated test also catches a NaN speed.
    if (way.sqrMagnitude() == 0 || !(speed_ > 0)) {  // there already, or never: nothing to fly
        FrameAwaiter::waitIn(world);
        return;
    }
    // A body keeps one waiter, so a newer glide displaces the earlier one.
    if (GlideAwaiter* before = std::exchange(body->glide_.waiter, this)) before->arrive(world);
    body->glide_.velocity = way.normalized() * speed_;
    body->glide_.target = target_;
    body_ = body;
}

GlideAwaiter::~GlideAwaiter() {
    // A later glide may hold the slot by now; its waiter must stay.
    if (body_ && body_->glide_.waiter == this) body_->glide_.waiter = nullptr;
}

}  // namespace kest::engine
