/*
 * Stores the push setup a client asks for, without enforcing the order of its calls, and keeps the
 * opened handler so that a test can play a tapped notification by calling it.
 */
#pragma once
#include <string>

#include "platform/push.hpp"

namespace kest::testing {

class FakePush : public platform::Push {
public:
    void startInit(const std::string& id) override { appId = id; }
    void handleNotificationOpened(std::function<void(const std::string&)> handler) override { openedHandler = std::move(handler); }
    void endInit() override { initEnded = true; }
    void setInFocusDisplaying(platform::InFocusDisplay mode) override { display = mode; }

    std::string appId;
    bool initEnded = false;
    platform::InFocusDisplay display = platform::InFocusDisplay::InAppAlert;
    std::function<void(const std::string&)> openedHandler;
};

}  // namespace kest::testing
