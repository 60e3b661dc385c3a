#pragma once
// Facebook over the Graph API with the device login ("Login for Devices"): the client shows a
// code and an address, the user confirms the code on another device, and the client polls
// until Facebook hands over an access token.
//
// Threading: construct on the frame loop, which owns the preference store; the stored token
// ("fbToken", which SqlitePrefs keeps encrypted) is read once there. Later changes of the
// token are written through `frameLoop`, which must run its work on the frame loop (an
// engine::Poster does); the store must outlive the frame loop. All other operations may be
// called from any thread. Callbacks run on the HTTP layer's threads or on this layer's timer
// thread, never while a lock of this layer is held.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/facebook.hpp"
#include "platform/http.hpp"
#include "platform/prefs.hpp"

namespace kest::backends {

class DelayedCalls;

class GraphFacebook final : public platform::Facebook {
public:
    struct Options {
        std::string graphUrl;     // ends with "/", e.g. "https://graph.facebook.com/"
        std::string appId;
        std::string clientToken;  // empty: the app id stands in for it
    };
    using FrameLoop = std::function<void(std::function<void()> work)>;

    static constexpr const char* tokenKey = "fbToken";

    GraphFacebook(platform::Http& http, Options options, platform::Prefs& prefs, FrameLoop frameLoop);
    // A sign-in or query still under way ends without calling back.
    ~GraphFacebook() override;
    GraphFacebook(const GraphFacebook&) = delete;
    GraphFacebook& operator=(const GraphFacebook&) = delete;

    bool isInitialized() const override;
    bool isLoggedIn() const override;
    // Nothing to set up over HTTP: completes at once. A desktop window is never hidden for a
    // Facebook dialog, so `onHide` is not called.
    void init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHide) override;
    // A newer sign-in replaces one under way, which then ends as cancelled.
    void logInWithReadPermissions(const std::vector<std::string>& permissions, platform::FacebookCallback done) override;
    void graphGet(const std::string& query, platform::FacebookCallback done) override;
    void logOut() override;
    void setShareDialogMode(platform::ShareDialogMode mode) override;
    // Uploads the photo of a "file://" picture address (at most 10 MB) with the link's name,
    // caption and description to the target's photos edge; the result carries the post id.
    // The real Graph API refuses this for apps since 2018: the permission error comes back as
    // the result's error text.
    void feedShare(const platform::FeedShare& share, platform::FacebookCallback done) override;
    void setPromptHandler(std::function<void(const std::string& address, const std::string& code)> onPrompt) override;

private:
    struct Core;
    std::shared_ptr<Core> core_;
    std::unique_ptr<DelayedCalls> timer_;  // after core_: stopped first
};

}  // namespace kest::backends
