#pragma once
// Facebook sign-in, graph queries and sharing. Callbacks may arrive on any thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kest::platform {

struct FacebookResult {
    std::string error;       // non-empty when the call failed
    bool cancelled = false;  // the user backed out
    std::string rawResult;   // the raw JSON text of the answer
    std::string postId;      // a share's post, when the answer names one
};

// How a share asks the user; a desktop layer has only the web form.
enum class ShareDialogMode { Automatic, Native, Web, FeedWeb };

// A link shared to a feed. `link` and `picture` may be "file://" addresses of local photos,
// which the layer uploads.
struct FeedShare {
    std::string toId;  // empty: the user's own feed
    std::string link;
    std::string linkName;
    std::string linkCaption;
    std::string linkDescription;
    std::string picture;
    std::string mediaSource;
};

// nullopt stands for "no result at all".
using FacebookCallback = std::function<void(std::optional<FacebookResult>)>;

class Facebook {
public:
    virtual ~Facebook() = default;
    virtual bool isInitialized() const = 0;
    virtual bool isLoggedIn() const = 0;
    virtual void init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHide) = 0;
    virtual void logInWithReadPermissions(const std::vector<std::string>& permissions, FacebookCallback done) = 0;
    // A graph query such as "/me?fields=id,name,email,picture", sent with GET.
    virtual void graphGet(const std::string& query, FacebookCallback done) = 0;
    virtual void logOut() = 0;
    virtual void setShareDialogMode(ShareDialogMode mode) = 0;
    virtual void feedShare(const FeedShare& share, FacebookCallback done) = 0;
    // Where a sign-in needs the user to act elsewhere (a device login): the address to visit
    // and the code to enter there, for the client to show in its own words.
    virtual void setPromptHandler(std::function<void(const std::string& address, const std::string& code)> onPrompt) = 0;
};

}  // namespace kest::platform
