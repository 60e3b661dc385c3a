#pragma once
// The client's web view: the desktop UI module's WebKit view, made and driven on the module's
// thread. Every call returns at once and is done there in the order given, so that opening a
// page never holds up a frame; the callbacks come from that thread. A view opened when the
// module cannot be had reports onUnavailable. Calls from the frame loop's thread only.
#include <memory>

#include "backends/desktop_ui/desktop_ui.hpp"
#include "platform/webview.hpp"

namespace kest::backends {

class DesktopWebView final : public platform::WebView {
public:
    explicit DesktopWebView(DesktopUi& ui);
    // Closes the view on the module's thread; `ui` must outlive this.
    ~DesktopWebView() override;
    DesktopWebView(const DesktopWebView&) = delete;
    DesktopWebView& operator=(const DesktopWebView&) = delete;

    void open(platform::WebViewCallbacks callbacks, platform::WebViewOptions options) override;
    void load(const std::string& url) override;
    void evaluateJavaScript(const std::string& script) override;
    void setMargins(int left, int top, int right, int bottom) override;
    void setVisible(bool visible) override;
    void close() override;

    // The window the view is laid over (X window id, 0 for none) and its size in pixels; told
    // every frame, passed on when it changes. Loads nothing by itself.
    void setHost(unsigned long x11Window, int width, int height);

    struct Remote;

private:
    void send(std::function<void(desktop_ui::HostedWebView&)> call);

    DesktopUi& ui_;
    std::shared_ptr<Remote> remote_;  // the module's view, touched on the module's thread only
    bool opened_ = false;             // whether the module was asked for a view
    unsigned long hostWindow_ = 0;
    int hostWidth_ = 540, hostHeight_ = 960;
};

}  // namespace kest::backends
