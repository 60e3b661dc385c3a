/*
 * Loads the AR module once on a background thread and publishes the outcome under mutex_. State
 * moves from Idle to Loading to Ready or Failed and never back, so a failed load is not tried
 * again.
 */
#include "backends/ar/ar_loader.hpp"

#include <dlfcn.h>

#include "backends/system/beside_executable.hpp"
#include "engine/log.hpp"

namespace kest::backends {

ArLoader::ArLoader(Options options) : options_(std::move(options)) {
    if (options_.module.empty()) options_.module = besideExecutable(ar::kModuleFileName);
}

// Joins without holding mutex_, which load() needs in order to finish.
ArLoader::~ArLoader() {
    if (thread_.joinable()) thread_.join();
}

void ArLoader::start() {
    std::lock_guard lock(mutex_);
    if (state_ != State::Idle) return;
    state_ = State::Loading;
    thread_ = std::thread([this] { load(); });
}

ArLoader::State ArLoader::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

ar::Module* ArLoader::wait() {
    // Without this, a wait() before any start() would block for good. start() releases mutex_
    // before it is locked here.
    start();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return state_ == State::Ready || state_ == State::Failed; });
    return module_;
}

std::string ArLoader::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void ArLoader::load() {
    std::string why;
    ar::Module* module = nullptr;
    // Local: the module's OpenCV and GStreamer symbols stay out of the client's own lookups.
    if (void* handle = ::dlopen(options_.module.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (auto entry = reinterpret_cast<ar::Entry>(::dlsym(handle, ar::kEntrySymbol))) module = entry();
        else why = "the AR module " + options_.module.string() + " has no " + ar::kEntrySymbol;
    } else {
        const char* error = ::dlerror();
        why = "cannot load the AR module: " + std::string(error ? error : options_.module.string());
    }
    if (module) logLine("AR: loaded " + options_.module.string());
    else logError("AR: " + why + "; the AR screens offer to go on without finding the target or playing the clip");
    // Locked only now, so state() never blocks during the slow dlopen. The three fields change
    // together: whoever sees Ready also sees module_.
    std::lock_guard lock(mutex_);
    state_ = module ? State::Ready : State::Failed;
    failure_ = why;
    module_ = module;
    done_.notify_all();
}

}  // namespace kest::backends
