#pragma once
// What every awaiter of a frame task shares: it always suspends, remembers the task it
// suspended and then waits in that task's world in its own way.
#include <coroutine>

#include "engine/scene_object.hpp"
#include "engine/scheduler.hpp"

namespace kest::engine {

class World;

class WorldAwaiter : public WaitNode {
public:
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        handle = h;
        control = h.promise().control.get();
        waitIn(h.promise().owner->world());
    }

protected:
    virtual void waitIn(World& world) = 0;
};

}  // namespace kest::engine
