#pragma once
// The hand-over queue: background threads post work that the frame loop runs once per frame.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kest::engine {

class HandOverQueue {
public:
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        if (!closed_) queue_.push_back(std::move(work));
    }
    // Runs what was posted before this call; work posted meanwhile waits for the next drain.
    void drain() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(queue_);
        }
        for (auto& w : batch) w();
    }
    // True when nothing waits for the next drain.
    bool empty() {
        std::lock_guard lock(mutex_);
        return queue_.empty();
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool closed_ = false;
};

// A thread-safe way to reach the frame loop that stays valid after the world has gone
// (posts are then dropped).
class Poster {
public:
    Poster() = default;
    explicit Poster(std::weak_ptr<HandOverQueue> q) : queue_(std::move(q)) {}
    void operator()(std::function<void()> work) const {
        if (auto q = queue_.lock()) q->post(std::move(work));
    }

private:
    std::weak_ptr<HandOverQueue> queue_;
};

}  // namespace kest::engine
