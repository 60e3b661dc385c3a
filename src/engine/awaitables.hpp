#pragma once
// What a frame task can wait for: co_await nextFrame(), seconds(s), endOfFrame(), until(pred),
// http(request) and, for any service that answers on a thread of its own, callback<T>(start)
// (engine/callback.hpp). Each awaiter links itself into a queue of its task's world, or is
// found through a link of its own, and unlinks when destroyed, so a task ended by its owner
// leaves nothing behind.
//
// g++ 12 destroys some temporaries inside a co_await expression twice: braced initialisers
// and implicitly converted arguments (a lambda into std::function, a literal into
// std::optional<std::string>). Name such values first, or pass values of the parameter's own
// type returned by a call: `co_await http(makeRequest())` is fine, `http({...})` is not.
#include <functional>

#include "engine/callback.hpp"
#include "engine/world.hpp"
#include "engine/world_awaiter.hpp"
#include "platform/http.hpp"

namespace kest::engine {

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
    std::optional<double> wakeAt() const override { return wakeAt_; }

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

// One request through the world's HTTP service, answered in the frame loop; a task that ends
// first cancels it.
struct HttpCall {
    platform::HttpRequest request;
    Cancel operator()(World& world, Done<platform::HttpResponse> done) {
        platform::Http* service = world.services().http;
        if (!service) {
            platform::HttpResponse none;
            none.error = "no HTTP service";
            done(std::move(none));
            return {};
        }
        platform::RequestId id = service->send(std::move(request), std::move(done));
        return [service, id] { service->cancel(id); };
    }
};

inline FrameAwaiter nextFrame() { return {}; }
inline SecondsAwaiter seconds(double s) { return SecondsAwaiter(s); }
inline UntilAwaiter until(std::function<bool()> condition) { return UntilAwaiter(std::move(condition)); }
inline EndOfFrameAwaiter endOfFrame() { return {}; }
inline CallbackAwaiter<platform::HttpResponse, HttpCall> http(platform::HttpRequest request) {
    return callback<platform::HttpResponse>(HttpCall{std::move(request)});
}

}  // namespace kest::engine
