#pragma once
// The scene object of an embedded web view: it holds the platform's web view from `open`
// until the object goes, and hands the view's callbacks to the frame loop. A page may post
// messages as fast as it likes: they wait in a bounded inbox and a frame handles only a few.
#include <functional>
#include <memory>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/pending_io.hpp"
#include "platform/webview.hpp"

namespace kest::keeper {

// How much of a page's messages the frame loop takes on.
struct PageMessageLimits {
    std::size_t perFrame = 16;              // messages handled in one frame
    std::size_t bytesPerFrame = 256 << 10;  // and their bytes (one message is always handled)
    std::size_t queued = 1024;              // messages waiting; more are dropped
    std::size_t queuedBytes = 4 << 20;      // and their bytes
    std::size_t longest = 64 << 10;         // a longer message is dropped on arrival
};

class WebViewObject : public engine::BehaviourOf<WebViewObject> {
public:
    PageMessageLimits limits;  // as they are at `open`

    // The callbacks run on the frame loop, and not after this object has gone. False when
    // the client has no web view.
    bool open(platform::WebViewCallbacks callbacks, platform::WebViewOptions options);
    void setMargins(int left, int top, int right, int bottom);
    void setVisible(bool visible);
    void load(const std::string& url);
    void evaluateJavaScript(const std::string& script);

    // Hands the waiting messages on, within the limits, and says what was dropped at most
    // once a second.
    void Update() override;
    // Messages waiting for a frame.
    std::size_t waiting() const;

    WebViewObject() = default;
    // A copy holds no view of its own.
    WebViewObject(const WebViewObject& other) : engine::BehaviourOf<WebViewObject>(other), limits(other.limits) {}
    WebViewObject& operator=(const WebViewObject&) = delete;
    // Also when the object goes before its first frame.
    ~WebViewObject() override;

    struct Inbox;

private:
    platform::WebView* view_ = nullptr;
    std::shared_ptr<Inbox> inbox_;
    std::function<void(const std::string&)> onMessage_;
    double lastDropReport_ = -1e9;
    engine::IoHold loading_;  // from a load until the page has loaded or failed
};

}  // namespace kest::keeper
