#pragma once
// Push notifications where no push service can be reached: the calls are logged and no
// notification is ever delivered. The handler for opened notifications is kept, so a real
// service can take this one's place without changing the callers.
#include <functional>
#include <mutex>
#include <string>

#include "platform/push.hpp"

namespace kest::backends {

class LoggingPush final : public platform::Push {
public:
    void startInit(const std::string& appId) override;
    void handleNotificationOpened(std::function<void(const std::string& result)> handler) override;
    void endInit() override;
    void setInFocusDisplaying(platform::InFocusDisplay mode) override;

    bool hasOpenedHandler() const;

private:
    mutable std::mutex mutex_;
    std::function<void(const std::string&)> openedHandler_;
};

}  // namespace kest::backends
