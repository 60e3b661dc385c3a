/*
 * Records what the client asks of the SDK and holds one callback for each kind of request. A
 * request does not change the login or init state by itself: the test sets the flags, then fires
 * the stored callback with a value built by result(). A newer request of the same kind replaces
 * the stored callback, though graphQueries and shares keep every entry.
 */
#pragma once
// A Facebook SDK under the test's control: callbacks are stored and fired by the test.
#include <optional>
#include <string>
#include <vector>

#include "platform/facebook.hpp"

namespace kest::testing {

class FakeFacebook : public platform::Facebook {
public:
    bool isInitialized() const override { return initialized; }
    bool isLoggedIn() const override { return loggedIn; }
    void init(std::function<void()> onInitComplete, std::function<void(bool)> onHide) override {
        ++initCalls;
        initCallback = std::move(onInitComplete);
        hideCallback = std::move(onHide);
    }
    void logInWithReadPermissions(const std::vector<std::string>& permissions, platform::FacebookCallback done) override {
        requestedPermissions = permissions;
        // Leaves loggedIn alone, so a test that plays a successful login sets it before firing
        // this callback.
        loginCallback = std::move(done);
    }
    void graphGet(const std::string& query, platform::FacebookCallback done) override {
        graphQueries.push_back(query);
        graphCallback = std::move(done);
    }
    void logOut() override {
        ++logOutCalls;
        loggedIn = false;
    }
    void setShareDialogMode(platform::ShareDialogMode mode) override { dialogMode = mode; }
    void feedShare(const platform::FeedShare& share, platform::FacebookCallback done) override {
        shares.push_back(share);
        shareCallback = std::move(done);
    }
    void setPromptHandler(std::function<void(const std::string&, const std::string&)> onPrompt) override {
        promptHandler = std::move(onPrompt);
    }

    // Test side: complete the pending calls.
    void completeInit() {
        // Set first so that code run by the callback already sees isInitialized() as true. The
        // callback is kept, so a second call fires it again.
        initialized = true;
        if (initCallback) initCallback();
    }
    static platform::FacebookResult result(std::string raw, std::string error = {}, bool cancelled = false) {
        // The order differs from the parameters: result("{}") gives no error, not cancelled, and
        // "{}" as the raw text.
        return {std::move(error), cancelled, std::move(raw)};
    }

    bool initialized = false;
    bool loggedIn = false;
    int initCalls = 0;
    int logOutCalls = 0;
    std::vector<std::string> requestedPermissions;
    std::vector<std::string> graphQueries;
    // Empty until the client chooses a mode, which tells "not set" apart from every real mode.
    std::optional<platform::ShareDialogMode> dialogMode;
    std::vector<platform::FeedShare> shares;
    std::function<void()> initCallback;
    std::function<void(bool)> hideCallback;
    platform::FacebookCallback loginCallback, graphCallback, shareCallback;
    std::function<void(const std::string& address, const std::string& code)> promptHandler;
};

}  // namespace kest::testing
