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

// What every awaiter here shares: it always suspends, remembers the task it suspended and
// then waits in that task's world in its own way.
class WorldAwaiter : public WaitNode {
public:
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        handle = h;
        control = h.promise().control;
        waitIn(h.promise().owner->world());
    }

protected:
    virtual void waitIn(World& world) = 0;
};

// Resumes in a later frame, after the Update pass.
class FrameAwaiter : public WorldAwaiter {
public:
    void await_resume() const noexcept {}
    bool due() const override { return world_->frameCount() > stamp_; }

protected:
    void waitIn(World& world) override {
        world_ = &world;
        stamp_ = world.frameCount();
        world.nextFrameQueue().push(*this);
    }
    World* world_ = nullptr;
    std::uint64_t stamp_ = 0;
};

class SecondsAwaiter : public FrameAwaiter {
public:
    explicit SecondsAwaiter(double seconds) : seconds_(seconds) {}
    bool due() const override { return FrameAwaiter::due() && world_->time() + 1e-6 >= wakeAt_; }

private:
    void waitIn(World& world) override {
        FrameAwaiter::waitIn(world);
        wakeAt_ = world.time() + seconds_;
        world.timedQueue().push(*this);
    }
    double seconds_;
    double wakeAt_ = 0;
};

class UntilAwaiter : public FrameAwaiter {
public:
    // Like the other waits it always yields: the condition is first tested in the next frame.
    explicit UntilAwaiter(std::function<bool()> condition) : condition_(std::move(condition)) {}
    bool due() const override { return FrameAwaiter::due() && condition_(); }

private:
    void waitIn(World& world) override {
        FrameAwaiter::waitIn(world);
        world.timedQueue().push(*this);
    }
    std::function<bool()> condition_;
};

class EndOfFrameAwaiter : public WorldAwaiter {
public:
    void await_resume() const noexcept {}

private:
    void waitIn(World& world) override { world.endOfFrameQueue().push(*this); }
};

// Sends a request through the world's HTTP service; resumes with the answer in the frame loop.
class HttpAwaiter : public WorldAwaiter {
public:
    explicit HttpAwaiter(platform::HttpRequest request) : request_(std::move(request)) {}
    ~HttpAwaiter() override;
    platform::HttpResponse await_resume() { return std::move(response_); }

private:
    friend class World;
    void waitIn(World& world) override;  // sends the request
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
