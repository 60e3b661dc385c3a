#pragma once
// co_await callback<T>(start): the way back to the frame loop for a service that answers on a
// thread of its own. `start` is called as the task suspends and hands the service `done`,
// which may be called once, on any thread. The answer is posted to the world's hand-over
// queue and resumes the task in the drain of the next frame, also when `done` is called inside
// `start`. A task that ends first leaves nothing behind: its late answer finds no one.
//
// `start` is called as start(done), or as start(world, done) when it reaches for the world's
// services. It may return a Cancel, which is called when the task ends before its answer has
// come, so that the service can drop the call.
//
// The awaiter holds the world's gauge of outside work (engine/pending_io.hpp) from the call
// until its answer is back in the frame loop, so the virtual clock never runs past it.
//
// Name the starter first: g++ 12 destroys a lambda written inside a co_await expression twice
// (see engine/awaitables.hpp).
//
//     auto send = [&](engine::Done<SendResult> done) { ethereum.sendRaw(url, raw, std::move(done)); };
//     SendResult sent = co_await engine::callback<SendResult>(send);
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/world.hpp"
#include "engine/world_awaiter.hpp"

namespace kest::engine {

template <class T>
using Done = std::function<void(T)>;
using Cancel = std::function<void()>;

template <class T, class Start>
class CallbackAwaiter : public WorldAwaiter {
public:
    explicit CallbackAwaiter(Start start) : start_(std::move(start)) {}
    ~CallbackAwaiter() override {
        if (!link_ || !link_->waiting) return;
        link_->waiting = nullptr;
        if (cancel_) cancel_();
    }
    T await_resume() { return std::move(*answer_); }

private:
    // What the answer finds its way back by. Touched on the frame thread only: the answer is
    // handed over before it is read.
    struct Link {
        CallbackAwaiter* waiting = nullptr;
    };

    void waitIn(World& world) override {
        link_ = std::make_shared<Link>();
        link_->waiting = this;
        hold_ = world.holdIo();
        Done<T> done = [post = world.poster(), link = link_](T answer) {
            post([link, answer = std::move(answer)]() mutable { deliver(*link, std::move(answer)); });
        };
        if constexpr (std::is_invocable_v<Start&, World&, Done<T>>) begin(world, std::move(done));
        else begin(std::move(done));
    }
    template <class... Args>
    void begin(Args&&... args) {
        if constexpr (std::is_void_v<std::invoke_result_t<Start&, Args...>>) start_(std::forward<Args>(args)...);
        else cancel_ = start_(std::forward<Args>(args)...);
    }
    static void deliver(Link& link, T answer) {
        CallbackAwaiter* awaiter = link.waiting;
        if (!awaiter) return;  // its task has ended
        link.waiting = nullptr;
        awaiter->hold_.release();
        awaiter->answer_.emplace(std::move(answer));
        resumeWaiting(*awaiter);
    }

    Start start_;
    Cancel cancel_;
    std::optional<T> answer_;
    std::shared_ptr<Link> link_;
    IoHold hold_;
};

template <class T, class Start>
CallbackAwaiter<T, Start> callback(Start start) {
    return CallbackAwaiter<T, Start>(std::move(start));
}

}  // namespace kest::engine
