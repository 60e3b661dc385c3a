/*
 * Runs jobs one at a time on its own thread, with a single slot for the one that waits: a newer
 * submit() replaces a job not yet begun, so work never piles up behind a slow one.
 */
#include "backends/camera/thread_frame_worker.hpp"

#include <utility>

namespace kest::backends {

ThreadFrameWorker::ThreadFrameWorker() : thread_([this] { run(); }) {}

ThreadFrameWorker::~ThreadFrameWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_ = nullptr;
    }
    wake_.notify_all();
    thread_.join();
}

void ThreadFrameWorker::submit(std::function<void()> job) {
    std::function<void()> replaced;  // destroyed outside the lock: it may hold a frame's pixels
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        replaced = std::exchange(waiting_, std::move(job));
    }
    wake_.notify_one();
}

void ThreadFrameWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || waiting_; });
        if (stopping_) return;
        std::function<void()> job = std::exchange(waiting_, nullptr);
        lock.unlock();
        job();
        // The job's captures are released before the lock is taken again, so submit() waits for
        // neither.
        job = nullptr;
        lock.lock();
    }
}

}  // namespace kest::backends
