#pragma once
// What a frame task can wait for: co_await nextFrame(), seconds(s), endOfFrame(), until(pred)
// and http(request). Each awaiter links itself into a queue of its task's world and unlinks
// when destroyed, so a task ended by its owner leaves nothing behind.
//
// g++ 12 destroys some temporaries inside a co_await expression twice: braced initialisers
// and implicitly converted arguments (a lambda into std::function, a literal into
// std::optional<std::string>). Name such values first, or pass values of the parameter's own
// type returned by a call: `co_await http(makeRequest())` is fine, `http({...})` is not.
#include <functional>

#include "engine/scene_object.hpp"
#include "engine/scheduler.hpp"
#include "engine/world.hpp"
#include "platform/http.hpp"

namespace kest::engine {

namespace detail {
template <class P>
World& worldOf(std::coroutine_handle<P> h) {
    return h.promise().owner->world();
}
}  // namespace detail

// Resumes in a later frame, after the Update pass.
class FrameAwaiter : public WaitNode {
public:
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        handle = h;
        control = h.promise().control;
        world_ = &detail::worldOf(h);
        stamp_ = world_->frameCount();
        world_->nextFrameQueue().push(*this);
    }
    void await_resume() const noexcept {}
    bool due() const override { return world_->frameCount() > stamp_; }

protected:
    World* world_ = nullptr;
    std::uint64_t stamp_ = 0;
};

class SecondsAwaiter : public FrameAwaiter {
public:
    explicit SecondsAwaiter(double seconds) : seconds_(seconds) {}
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        FrameAwaiter::await_suspend(h);
        wakeAt_ = world_->time() + seconds_;
        world_->timedQueue().push(*this);
    }
    bool due() const override { return FrameAwaiter::due() && world_->time() + 1e-6 >= wakeAt_; }

private:
    double seconds_;
    double wakeAt_ = 0;
};

class UntilAwaiter : public FrameAwaiter {
public:
    // Like the other waits it always yields: the condition is first tested in the next frame.
    explicit UntilAwaiter(std::function<bool()> condition) : condition_(std::move(condition)) {}
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        FrameAwaiter::await_suspend(h);
        world_->timedQueue().push(*this);
    }
    bool due() const override { return FrameAwaiter::due() && condition_(); }

private:
    std::function<bool()> condition_;
};

class EndOfFrameAwaiter : public WaitNode {
public:
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        handle = h;
        control = h.promise().control;
        detail::worldOf(h).endOfFrameQueue().push(*this);
    }
    void await_resume() const noexcept {}
};

// Sends a request through the world's HTTP service; resumes with the answer in the frame loop.
class HttpAwaiter : public WaitNode {
public:
    explicit HttpAwaiter(platform::HttpRequest request) : request_(std::move(request)) {}
    ~HttpAwaiter() override;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        handle = h;
        control = h.promise().control;
        send(detail::worldOf(h));
    }
    platform::HttpResponse await_resume() { return std::move(response_); }

private:
    friend class World;
    void send(World& world);
    platform::HttpRequest request_;
    platform::HttpResponse response_;
    World* world_ = nullptr;
    std::uint64_t ticket_ = 0;
    platform::RequestId requestId_ = 0;
    bool waiting_ = false;
};

inline FrameAwaiter nextFrame() { return {}; }
inline SecondsAwaiter seconds(double s) { return SecondsAwaiter(s); }
inline UntilAwaiter until(std::function<bool()> condition) { return UntilAwaiter(std::move(condition)); }
inline EndOfFrameAwaiter endOfFrame() { return {}; }
inline HttpAwaiter http(platform::HttpRequest request) { return HttpAwaiter(std::move(request)); }

}  // namespace kest::engine
