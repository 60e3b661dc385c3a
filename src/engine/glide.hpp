#pragma once
// co_await glideTo(target, speed): the awaiting task's object flies straight to `target` at
// `speed` units a second, moved by the physics step (which walks its body anyway), and the task
// goes on in the frame after the object passed the target; it then places it exactly. A task
// waiting like this costs a frame nothing of its own, where one that moved its object itself
// would run every frame.
//
// The object needs a body and a collider (the step walks colliders): without them it is not
// moved and the task goes on next frame. A task ended on the way leaves its object where it is.
// A second glide of the same body takes over; the first one's task goes on next frame.
#include <coroutine>

#include "engine/awaitables.hpp"
#include "engine/physics.hpp"

namespace kest::engine {

class GlideAwaiter : public FrameAwaiter {
public:
    GlideAwaiter(Vec3 target, float speed) : target_(target), speed_(speed) {}
    GlideAwaiter(const GlideAwaiter&) = delete;
    ~GlideAwaiter() override;

    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        owner_ = h.promise().owner;
        FrameAwaiter::await_suspend(h);
    }

private:
    friend class Body;
    friend class Physics;
    void waitIn(World& world) override;
    void arrive(World& world) {
        body_ = nullptr;
        FrameAwaiter::waitIn(world);
    }
    void bodyGone() { body_ = nullptr; }

    Vec3 target_;
    float speed_;
    SceneObject* owner_ = nullptr;
    Body* body_ = nullptr;  // while on the way
};

inline GlideAwaiter glideTo(Vec3 target, float speed) { return GlideAwaiter(target, speed); }

}  // namespace kest::engine
