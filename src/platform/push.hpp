#pragma once
// Push-notification service.
#include <functional>
#include <string>

namespace kest::platform {

enum class InFocusDisplay { None, InAppAlert, Notification };

class Push {
public:
    virtual ~Push() = default;
    virtual void startInit(const std::string& appId) = 0;
    // Called with the opened notification's text; may arrive on any thread.
    virtual void handleNotificationOpened(std::function<void(const std::string& result)> handler) = 0;
    virtual void endInit() = 0;
    virtual void setInFocusDisplaying(InFocusDisplay mode) = 0;
};

}  // namespace kest::platform
