#pragma once
// The client's web view: the desktop UI module's WebKit view, made and driven on the module's
// thread. Every call returns at once and is done there in the order given, so that opening a
// page never holds up a frame; the callbacks come from that thread. A view opened when the
// module cannot be had reports onUnavailable. Calls from the frame loop's thread only.
#include <memory>

#include "backends/desktop_ui/desktop_ui.hpp"
#include "backends/desktop_ui/hosted_web_view_calls.hpp"

namespace kest::backends {

class DesktopWebView final : public desktop_ui::HostedWebView {
public:
    explicit DesktopWebView(DesktopUi& ui);
    // Closes the view on the module's thread; `ui` must outlive this.
    ~DesktopWebView() override;
    DesktopWebView(const DesktopWebView&) = delete;
    DesktopWebView& operator=(const DesktopWebView&) = delete;

    // setHost is told every frame and passes the window on when it changes; it loads nothing
    // by itself.
    KEST_HOSTED_WEB_VIEW_CALLS;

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
