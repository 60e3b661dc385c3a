#pragma once
// A fake reader for the scanning tests on the real frame worker.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/fake_devices.hpp"

namespace kest::testing {

// Finds a text in a frame whose first byte indexes `codes` (fixed before the scan), counting
// its decodes under a lock, as the worker's thread calls it.
class CountingQr : public FakeQr {
public:
    std::optional<std::string> decode(const std::uint8_t* rgba, int width, int height) override {
        std::optional<std::string> out = FakeQr::decode(rgba, width, height);
        {
            std::lock_guard lock(mutex_);
            decodeThreads_.push_back(std::this_thread::get_id());
        }
        changed_.notify_all();
        return out;
    }
    std::vector<std::thread::id> decodeThreads() {
        std::lock_guard lock(mutex_);
        return decodeThreads_;
    }
    bool waitForDecodes(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return decodeThreads_.size() >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread::id> decodeThreads_;
};

}  // namespace kest::testing
