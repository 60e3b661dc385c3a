/*
 * Keeps pending calls in a map ordered by due time and runs them one by one on its own thread. The
 * mutex guards the map and the stop flag.
 */
#include "backends/facebook/delayed_calls.hpp"

namespace kest::backends {

// thread_ is declared last, so the mutex, map and flag exist before run starts.
DelayedCalls::DelayedCalls() : thread_([this] { run(); }) {}

DelayedCalls::~DelayedCalls() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        due_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void DelayedCalls::after(Clock::duration delay, std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        due_.emplace(Clock::now() + delay, std::move(call));
    }
    wake_.notify_all();
}

void DelayedCalls::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (due_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto next = due_.begin();
        if (Clock::now() < next->first) {
            wake_.wait_until(lock, next->first);
            continue;  // an earlier call may have come meanwhile
        }
        auto call = std::move(next->second);
        due_.erase(next);
        // Unlocked during the call so that it can use after() without deadlock.
        lock.unlock();
        call();
        lock.lock();
    }
}

}  // namespace kest::backends
