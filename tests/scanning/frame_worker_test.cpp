// The frame worker's thread: one job at a time, and a waiting job replaced by a newer one.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "backends/camera/thread_frame_worker.hpp"

namespace kest::backends {
namespace {

// Jobs that record their names; the first one holds the thread until released.
struct Jobs {
    std::mutex mutex;
    std::vector<std::string> ran;
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();

    std::function<void()> blocking() {
        return [this] {
            started.set_value();
            released.wait();
            record("blocking");
        };
    }
    std::function<void()> named(std::string name, std::promise<void>* done = nullptr) {
        return [this, name, done] {
            record(name);
            if (done) done->set_value();
        };
    }
    void record(const std::string& name) {
        std::lock_guard lock(mutex);
        ran.push_back(name);
    }
    std::vector<std::string> names() {
        std::lock_guard lock(mutex);
        return ran;
    }
};

TEST(ThreadFrameWorker, RunsJobsOneAtATimeAndANewerJobReplacesOneThatStillWaits) {
    Jobs jobs;
    std::promise<void> lastDone;
    ThreadFrameWorker worker;
    worker.submit(jobs.blocking());
    jobs.started.get_future().wait();
    worker.submit(jobs.named("stale"));
    worker.submit(jobs.named("newest", &lastDone));
    jobs.release.set_value();
    lastDone.get_future().wait();
    EXPECT_EQ(jobs.names(), (std::vector<std::string>{"blocking", "newest"}));

    std::promise<void> afterIdle;
    worker.submit(jobs.named("after", &afterIdle));
    afterIdle.get_future().wait();
    EXPECT_EQ(jobs.names().back(), "after") << "an idle worker runs the next job";
}

}  // namespace
}  // namespace kest::backends
