/*
 * Forwards each web view call as a job to the UI thread, where the real view lives. The jobs share
 * ownership of the holder of that view, so they remain valid after this object is gone. Calls made
 * before the first open are dropped, except that the host window and size are remembered and
 * handed over when the view opens. Closing keeps the view object, and a later open reuses it.
 */
#include "backends/desktop_ui/desktop_web_view.hpp"

namespace kest::backends {

struct DesktopWebView::Remote {
    std::unique_ptr<desktop_ui::HostedWebView> view;
};

DesktopWebView::DesktopWebView(DesktopUi& ui) : ui_(ui), remote_(std::make_shared<Remote>()) {}

DesktopWebView::~DesktopWebView() {
    // Reset as a job, so the view is destroyed on the UI thread and after the calls queued before
    // it.
    if (opened_) ui_.run([remote = remote_](desktop_ui::Module&) { remote->view.reset(); });
}

void DesktopWebView::send(std::function<void(desktop_ui::HostedWebView&)> call) {
    if (!opened_) return;
    ui_.run([remote = remote_, call = std::move(call)](desktop_ui::Module&) {
        // Null when open could not make a view; later calls then do nothing.
        if (remote->view) call(*remote->view);
    });
}

void DesktopWebView::open(platform::WebViewCallbacks callbacks, platform::WebViewOptions options) {
    opened_ = true;
    // Copied before the lambda below moves callbacks away, because both the job and the refusal
    // path need it.
    auto unavailable = callbacks.onUnavailable;
    ui_.run(
        [remote = remote_, callbacks = std::move(callbacks), options = std::move(options), window = hostWindow_,
         width = hostWidth_, height = hostHeight_](desktop_ui::Module& module) mutable {
            if (!remote->view) remote->view = module.makeWebView();
            if (!remote->view) {
                if (callbacks.onUnavailable) callbacks.onUnavailable("the desktop UI module was built without WebKit");
                return;
            }
            remote->view->setHost(window, width, height);
            remote->view->open(std::move(callbacks), std::move(options));
        },
        std::move(unavailable));
}

void DesktopWebView::load(const std::string& url) {
    send([url](desktop_ui::HostedWebView& view) { view.load(url); });
}

void DesktopWebView::evaluateJavaScript(const std::string& script) {
    send([script](desktop_ui::HostedWebView& view) { view.evaluateJavaScript(script); });
}

void DesktopWebView::setMargins(int left, int top, int right, int bottom) {
    send([=](desktop_ui::HostedWebView& view) { view.setMargins(left, top, right, bottom); });
}

void DesktopWebView::setVisible(bool visible) {
    send([visible](desktop_ui::HostedWebView& view) { view.setVisible(visible); });
}

void DesktopWebView::close() {
    send([](desktop_ui::HostedWebView& view) { view.close(); });
}

void DesktopWebView::setHost(unsigned long x11Window, int width, int height) {
    if (x11Window == hostWindow_ && width == hostWidth_ && height == hostHeight_) return;
    hostWindow_ = x11Window;
    hostWidth_ = width;
    hostHeight_ = height;
    send([=](desktop_ui::HostedWebView& view) { view.setHost(x11Window, width, height); });
}

}  // namespace kest::backends
