#pragma once
// httplib serves each connection on a thread of its task queue. Its own pool has a few threads,
// so a handful of clients that send half a request and then wait block everyone else until
// their read timeout. This pool grows on demand up to a bound: idle connections cost a thread
// each only while they last, and past the bound connections wait their turn.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kest::devserver {

class ConnectionPool final : public httplib::TaskQueue {
public:
    explicit ConnectionPool(std::size_t maxThreads) : maxThreads_(maxThreads) {}
    ~ConnectionPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (idle_ == 0 && threads_.size() < maxThreads_) threads_.emplace_back([this] { work(); });
        wake_.notify_one();
    }

    // Serves what was accepted, then ends the threads.
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
            --idle_;
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;  // only grows, under the mutex; joined once stopping
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace kest::devserver
