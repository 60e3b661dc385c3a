#pragma once
// Callbacks for services that call back on their own threads, as often as they like (Facebook,
// push, the light keeper's broker, the web view). The wrapped call may come from any thread: it
// is posted to the hand-over queue and runs in the frame loop between frames, and only while
// its owner is still in the world, so a call that arrives after a scene change is dropped. A
// service that answers once is awaited with callback() instead (engine/callback.hpp).
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/world.hpp"

namespace kest::engine {

template <class B, class... A>
std::function<void(A...)> onFrameLoop(B& behaviour, void (B::*method)(A...)) {
    Ref<B> target(behaviour.object().shared_from_this(), &behaviour);
    Poster post = behaviour.world().poster();
    return [target, post, method](A... args) {
        // Arguments are copied: the caller's references do not live until the next frame.
        post([target, method, values = std::make_tuple(std::decay_t<A>(std::forward<A>(args))...)] {
            if (B* b = target.get()) std::apply([&](const auto&... v) { (b->*method)(v...); }, values);
        });
    };
}

// The same for a callback of its own, run while `owner` is still in the world; empty stays empty.
template <class B, class... A>
std::function<void(A...)> onFrameLoop(Poster post, Ref<B> owner, std::function<void(A...)> callback) {
    if (!callback) return {};
    return [post, owner, callback](A... args) {
        post([owner, callback, values = std::make_tuple(std::decay_t<A>(std::forward<A>(args))...)] {
            if (owner) std::apply(callback, values);
        });
    };
}

// The callback of a service call that answers once, holding the world's gauge of outside work
// (engine/pending_io.hpp) until it has been called or dropped, so that the virtual clock waits
// for the answer in real time. Wrap the onFrameLoop callback: its post comes before the release.
template <class... A>
std::function<void(A...)> holdingIo(World& world, std::function<void(A...)> callback) {
    if (!callback) return {};
    return [hold = world.holdIo(), callback](A... args) mutable {
        callback(std::forward<A>(args)...);
        hold.release();
    };
}

}  // namespace kest::engine
