#pragma once
// Embedded web view. Callbacks may arrive on any thread. A page sends a text to the client
// with window.webkit.messageHandlers.kest.postMessage(text); it arrives at onMessage. A failed
// load reports onError and no onLoaded. A view whose engine cannot be had (not installed, no
// display) reports onUnavailable with the technical reason and shows nothing.
#include <functional>
#include <string>

namespace kest::platform {

struct WebViewCallbacks {
    std::function<void(const std::string& message)> onMessage;
    std::function<void(const std::string& error)> onError;
    std::function<void(const std::string& url)> onLoaded;
    std::function<void(const std::string& reason)> onUnavailable;
};

struct WebViewOptions {
    bool transparent = false;
    std::string userAgent;  // empty: the engine's own
};

// One page at a time, laid over the client's window; the margins are in window pixels.
class WebView {
public:
    virtual ~WebView() = default;
    virtual void open(WebViewCallbacks callbacks, WebViewOptions options) = 0;
    virtual void load(const std::string& url) = 0;
    virtual void evaluateJavaScript(const std::string& script) = 0;
    virtual void setMargins(int left, int top, int right, int bottom) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void close() = 0;
};

}  // namespace kest::platform
