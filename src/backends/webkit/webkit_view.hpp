#pragma once
// The web view over WebKitGTK. In the window it is an undecorated GTK window whose X window
// is made a child of the client's, so that it follows moves and gets the mouse and keys;
// without a host window (headless, under an X server) it lives in an offscreen window and
// still loads pages and reports. Everything here, its callbacks included, runs on the thread
// that runs GTK's main loop: the desktop UI module's thread in the client.
#include <cstddef>
#include <memory>

#include "backends/desktop_ui/desktop_ui_module.hpp"
#include "backends/desktop_ui/hosted_web_view_calls.hpp"

namespace kest::backends {

class WebKitView final : public desktop_ui::HostedWebView {
public:
    // A page message longer than this many characters is dropped before it is copied out of
    // the page's script engine; the client takes on far shorter ones anyway.
    static constexpr std::size_t kLongestMessage = 1 << 20;

    WebKitView();
    ~WebKitView() override;
    WebKitView(const WebKitView&) = delete;
    WebKitView& operator=(const WebKitView&) = delete;

    // Without GTK (no display) open() reports the failure through onError and shows nothing. A
    // view opened before a host window was known stays offscreen.
    KEST_HOSTED_WEB_VIEW_CALLS;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kest::backends
