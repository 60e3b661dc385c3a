#pragma once
// The desktop UI module (GTK and WebKitGTK, desktop_ui_module.hpp), loaded on a thread of its
// own the first time something asks for it, with GTK's main loop on that thread from then on:
// the frame loop never waits for those libraries to load, for GTK to start or for WebKit to
// make a view and start its processes. Nothing of GTK is in the process before.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "backends/desktop_ui/desktop_ui_module.hpp"

namespace kest::backends {

class DesktopUi {
public:
    struct Options {
        std::filesystem::path module;  // the shared object; empty: the one next to the executable
    };
    using Job = std::function<void(desktop_ui::Module&)>;
    using Unavailable = std::function<void(const std::string& reason)>;

    explicit DesktopUi(Options options);
    // Runs the jobs still waiting. A thread that loaded the module is then parked, never
    // ended, and GTK left as it is: WebKit does not survive the end of the thread it runs on.
    // One per process, as GTK and WebKit stay with the first thread that ran them.
    ~DesktopUi();
    DesktopUi(const DesktopUi&) = delete;
    DesktopUi& operator=(const DesktopUi&) = delete;

    // Any thread, returns at once. The first call starts the loading. `job` runs on the UI
    // thread once the module is up, after the jobs given before it; when the module cannot
    // be loaded or GTK cannot start, `unavailable` gets the reason instead (on the UI thread,
    // or at once on the caller's once that is known).
    void run(Job job, Unavailable unavailable = {});

private:
    void main();
    desktop_ui::Module* load(std::string& why) const;

    Options options_;
    enum class State { Idle, Loading, Ready, Failed };
    std::mutex mutex_;
    State state_ = State::Idle;
    std::string failure_;
    bool stopping_ = false;
    std::condition_variable finished_;  // the jobs are done after stopping_
    bool done_ = false;
    std::deque<std::pair<Job, Unavailable>> jobs_;
    desktop_ui::Module* module_ = nullptr;  // set once Ready; only wake() is called off the UI thread
    std::thread thread_;
};

}  // namespace kest::backends
