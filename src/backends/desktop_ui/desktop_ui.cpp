/*
 * Runs jobs against a shared-object module on one thread, which the first job starts. Callers
 * append to a queue under the mutex; the thread loads the module, then alternates between taking
 * the whole queue and waiting for the module's events. If loading fails, queued and later jobs are
 * answered through their refusal callbacks, where given. Destruction sets a stop flag and waits
 * until the thread has reported itself done.
 */
#include "backends/desktop_ui/desktop_ui.hpp"

#include <dlfcn.h>

#include <chrono>

#include "backends/system/beside_executable.hpp"
#include "engine/log.hpp"

namespace kest::backends {

DesktopUi::DesktopUi(Options options) : options_(std::move(options)) {
    if (options_.module.empty()) options_.module = besideExecutable(desktop_ui::kModuleFileName);
}

DesktopUi::~DesktopUi() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    // Idle means no thread was ever started, so there is nothing to wait for or detach.
    if (state_ == State::Idle) return;
    // While still loading, module_ is null and no wake is needed: the loop checks stopping_ before
    // its first wait.
    if (module_) module_->wake();
    finished_.wait(lock, [this] { return done_; });
    lock.unlock();
    thread_.detach();
}

void DesktopUi::run(Job job, Unavailable unavailable) {
    desktop_ui::Module* module = nullptr;
    {
        std::unique_lock lock(mutex_);
        if (state_ == State::Failed) {
            const std::string why = failure_;
            // Unlocked first, so the callback may call run() again without deadlocking on mutex_.
            lock.unlock();
            if (unavailable) unavailable(why);
            return;
        }
        jobs_.emplace_back(std::move(job), std::move(unavailable));
        if (state_ == State::Idle) {
            state_ = State::Loading;
            thread_ = std::thread([this] { main(); });
        }
        module = module_;
    }
    if (module) module->wake();
}

desktop_ui::Module* DesktopUi::load(std::string& why) const {
    // Local: the module's GTK and WebKit symbols stay out of the client's own lookups.
    void* handle = ::dlopen(options_.module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        why = "cannot load the desktop UI module: " + std::string(error ? error : options_.module.string());
        return nullptr;
    }
    auto entry = reinterpret_cast<desktop_ui::Entry>(::dlsym(handle, desktop_ui::kEntrySymbol));
    if (!entry) {
        why = "the desktop UI module " + options_.module.string() + " has no " + desktop_ui::kEntrySymbol;
        return nullptr;
    }
    desktop_ui::Module* module = entry();
    if (auto problem = module->start()) {
        why = *problem;
        return nullptr;
    }
    return module;
}

void DesktopUi::main() {
    std::string why;
    desktop_ui::Module* module = load(why);
    std::deque<std::pair<Job, Unavailable>> refused;
    {
        std::lock_guard lock(mutex_);
        if (module) {
            state_ = State::Ready;
            module_ = module;
        } else {
            state_ = State::Failed;
            failure_ = why;
            // Taken in the same locked step that sets Failed, so a job is either in this batch or
            // refused by run() itself, never both or neither.
            refused.swap(jobs_);
        }
    }
    if (!module) {
        logError("desktop ui: " + why + "; web pages and the photo chooser stay closed");
        for (auto& [job, unavailable] : refused)
            if (unavailable) unavailable(why);
        std::lock_guard lock(mutex_);
        done_ = true;
        finished_.notify_all();
        return;
    }
    logLine("desktop ui: loaded " + options_.module.string());
    for (;;) {
        std::deque<std::pair<Job, Unavailable>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(jobs_);
            if (batch.empty() && stopping_) {
                done_ = true;
                finished_.notify_all();
                break;
            }
        }
        // Run without the lock, so a job may queue more; those are picked up on the next pass,
        // since a non-empty batch skips the wait.
        for (auto& [job, unavailable] : batch) job(*module);
        if (batch.empty()) module->waitAndDispatch();
    }
    // Nothing of `this` from here on: it is gone once the lock above was let go.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace kest::backends
