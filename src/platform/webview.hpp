#pragma once
// Embedded web view. Callbacks may arrive on any thread.
#include <functional>
#include <string>

namespace kest::platform {

struct WebViewCallbacks {
    std::function<void(const std::string& message)> onMessage;
    std::function<void(const std::string& error)> onError;
    std::function<void(const std::string& url)> onLoaded;
};

class WebView {
public:
    virtual ~WebView() = default;
    virtual void open(WebViewCallbacks callbacks) = 0;
    virtual void load(const std::string& url) = 0;
    virtual void evaluateJavaScript(const std::string& script) = 0;
    virtual void setMargins(int left, int top, int right, int bottom) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void close() = 0;
};

}  // namespace kest::platform
