#pragma once
// The scene object of an embedded web view: it holds the platform's web view from `open`
// until the object goes, and hands the view's callbacks to the frame loop.
#include "engine/behaviour.hpp"
#include "platform/webview.hpp"

namespace kest::keeper {

class WebViewObject : public engine::BehaviourOf<WebViewObject> {
public:
    // The callbacks run on the frame loop, and not after this object has gone. False when
    // the client has no web view.
    bool open(platform::WebViewCallbacks callbacks, platform::WebViewOptions options);
    void setMargins(int left, int top, int right, int bottom);
    void setVisible(bool visible);
    void load(const std::string& url);
    void evaluateJavaScript(const std::string& script);

    WebViewObject() = default;
    // A copy holds no view of its own.
    WebViewObject(const WebViewObject& other) : engine::BehaviourOf<WebViewObject>(other) {}
    WebViewObject& operator=(const WebViewObject&) = delete;
    // Also when the object goes before its first frame.
    ~WebViewObject() override;

private:
    platform::WebView* view_ = nullptr;
};

}  // namespace kest::keeper
