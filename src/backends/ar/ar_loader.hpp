#pragma once
// The AR module (OpenCV and GStreamer, ar_module.hpp), loaded on a thread of its own the first
// time something asks for it: the frame loop never waits for those libraries, and nothing of
// them is in the process before.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "backends/ar/ar_module.hpp"

namespace kest::backends {

class ArLoader {
public:
    struct Options {
        std::filesystem::path module;  // the shared object; empty: the one next to the executable
    };
    enum class State { Idle, Loading, Ready, Failed };

    explicit ArLoader(Options options);
    // Waits for a load under way; the module stays loaded.
    ~ArLoader();
    ArLoader(const ArLoader&) = delete;
    ArLoader& operator=(const ArLoader&) = delete;

    // Any thread, returns at once; the first call starts the loading.
    void start();
    // Any thread, returns at once: Idle or Loading, else how the load ended.
    State state() const;
    // Any thread: waits for the load that start() began; null when the module cannot be used.
    ar::Module* wait();
    // Why the module cannot be used, once state() is Failed.
    std::string failure() const;

private:
    void load();

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    State state_ = State::Idle;
    std::string failure_;
    ar::Module* module_ = nullptr;
    std::thread thread_;
};

}  // namespace kest::backends
