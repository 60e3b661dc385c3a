#pragma once
// Callbacks for services that answer on their own threads (Facebook, push). The wrapped call
// may come from any thread: it is posted to the frame loop and runs there between frames, and
// only while the behaviour's object is still in the world, so an answer that arrives after a
// scene change is dropped.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/world.hpp"

namespace kest::flow {

template <class B, class... A>
std::function<void(A...)> onFrameLoop(B& behaviour, void (B::*method)(A...)) {
    engine::Ref<B> target(behaviour.object().shared_from_this(), &behaviour);
    engine::Poster post = behaviour.world().poster();
    return [target, post, method](A... args) {
        // Arguments are copied: the caller's references do not live until the next frame.
        post([target, method, values = std::make_tuple(std::decay_t<A>(std::forward<A>(args))...)] {
            if (B* b = target.get()) std::apply([&](const auto&... v) { (b->*method)(v...); }, values);
        });
    };
}

}  // namespace kest::flow
