#pragma once
// Calls run once after a delay on one background thread of their own. The thread sleeps
// until the next call is due; nothing spins.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kest::backends {

class DelayedCalls {
public:
    using Clock = std::chrono::steady_clock;

    DelayedCalls();
    // Calls not yet due are dropped; a call running now is waited for. Must not be called
    // from inside a call.
    ~DelayedCalls();
    DelayedCalls(const DelayedCalls&) = delete;
    DelayedCalls& operator=(const DelayedCalls&) = delete;

    // Safe from any thread, also from inside a call.
    void after(Clock::duration delay, std::function<void()> call);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Clock::time_point, std::function<void()>> due_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kest::backends
