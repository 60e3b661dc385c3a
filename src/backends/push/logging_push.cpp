/*
 * Writes each push set-up call to the log and stores the handler for opened notifications, which
 * nothing here invokes.
 */
#include "backends/push/logging_push.hpp"

#include "engine/log.hpp"

namespace kest::backends {

namespace {

const char* nameOf(platform::InFocusDisplay mode) {
    switch (mode) {
    case platform::InFocusDisplay::None: return "none";
    case platform::InFocusDisplay::InAppAlert: return "in-app alert";
    case platform::InFocusDisplay::Notification: return "notification";
    }
    // Reached only by a value no case names; without a default, compilers can warn about an
    // enumerator left out.
    return "unknown";
}

}  // namespace

void LoggingPush::startInit(const std::string& appId) {
    logLine("push: start with app id " + appId + " (no push service here; nothing will arrive)");
}

void LoggingPush::handleNotificationOpened(std::function<void(const std::string&)> handler) {
    {
        // Guards against `hasOpenedHandler` reading on another thread; the scope ends before
        // logging, so the lock is not held during it.
        std::lock_guard lock(mutex_);
        openedHandler_ = std::move(handler);
    }
    logLine("push: handler for opened notifications registered");
}

void LoggingPush::endInit() { logLine("push: set-up finished"); }

void LoggingPush::setInFocusDisplaying(platform::InFocusDisplay mode) {
    logLine(std::string("push: in-focus display ") + nameOf(mode));
}

bool LoggingPush::hasOpenedHandler() const {
    std::lock_guard lock(mutex_);
    return bool(openedHandler_);
}

}  // namespace kest::backends
