#pragma once
// The calls of a web view laid over the client's window (desktop_ui::HostedWebView), declared
// once for the two classes that take them all: the module's WebKit view, which does them, and
// the client's handle, which passes each one on to it on the module's thread. Written inside
// such a class's public part, followed by a semicolon.
#include <string>

#include "platform/webview.hpp"

#define KEST_HOSTED_WEB_VIEW_CALLS                                                                              \
    void open(::kest::platform::WebViewCallbacks callbacks, ::kest::platform::WebViewOptions options) override; \
    void load(const std::string& url) override;                                                                 \
    void evaluateJavaScript(const std::string& script) override;                                                \
    void setMargins(int left, int top, int right, int bottom) override;                                         \
    void setVisible(bool visible) override;                                                                     \
    void close() override;                                                                                      \
    void setHost(unsigned long x11Window, int width, int height) override
