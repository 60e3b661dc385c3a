#pragma once
// The frame worker on a thread of its own.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/frame_worker.hpp"

namespace kest::backends {

class ThreadFrameWorker final : public platform::FrameWorker {
public:
    ThreadFrameWorker();
    // Drops the job that waits; waits for the one running.
    ~ThreadFrameWorker() override;

    ThreadFrameWorker(const ThreadFrameWorker&) = delete;
    ThreadFrameWorker& operator=(const ThreadFrameWorker&) = delete;

    void submit(std::function<void()> job) override;

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> waiting_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace kest::backends
