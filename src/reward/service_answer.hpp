#pragma once
// An answer that a service gives on a thread of its own, handed over to the frame loop for
// the task that waits for it.
#include <functional>
#include <memory>
#include <optional>

#include "engine/awaitables.hpp"
#include "engine/task.hpp"
#include "engine/world.hpp"

namespace kest::reward {

template <class Result>
using AnswerSlot = std::shared_ptr<std::optional<Result>>;

template <class Result>
AnswerSlot<Result> answerSlot() {
    return std::make_shared<std::optional<Result>>();
}

// The callback to give the service: it fills `slot` in the frame loop.
template <class Result>
std::function<void(Result)> deliverTo(engine::World& world, const AnswerSlot<Result>& slot) {
    return [post = world.poster(), slot](Result result) {
        post([slot, result = std::move(result)]() mutable { *slot = std::move(result); });
    };
}

template <class Result>
engine::Task<Result> arrived(AnswerSlot<Result> slot) {
    // Named first: g++ 12 destroys a lambda converted inside a co_await expression twice.
    std::function<bool()> filled = [slot] { return slot->has_value(); };
    if (!slot->has_value()) co_await engine::until(filled);
    co_return std::move(**slot);
}

}  // namespace kest::reward
