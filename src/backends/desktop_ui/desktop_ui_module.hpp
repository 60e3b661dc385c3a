#pragma once
// What the desktop UI module offers the client: a shared object that holds everything of GTK
// and WebKitGTK (the web view and the photo chooser), so that the client loads those
// libraries, and starts their processes, only when a web page or a gallery pick first needs
// them. Built by CMake next to the client. Everything here runs on the one thread the loader
// starts for it (DesktopUi), except wake().
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/webview.hpp"

namespace kest::backends::desktop_ui {

// A web view laid over the client's window, which it must be told about.
class HostedWebView : public platform::WebView {
public:
    // The window's X window id (0 for none) and its size in pixels.
    virtual void setHost(unsigned long x11Window, int width, int height) = 0;
};

class Module {
public:
    virtual ~Module() = default;
    // Starts GTK on the calling thread; the reason when it cannot (no display).
    virtual std::optional<std::string> start() = 0;
    // Waits for GTK's next event, or for wake(), and dispatches what is due.
    virtual void waitAndDispatch() = 0;
    // Any thread: a waitAndDispatch() under way returns soon.
    virtual void wake() = 0;
    // Null when the module was built without WebKit.
    virtual std::unique_ptr<HostedWebView> makeWebView() = 0;
    // Asks the user for a photo with GTK's file chooser over the screen; `answer` gets its
    // path, or an empty text when none was chosen. While a chooser is open another request is
    // dropped: the open one answers. The chooser stays until the next request or closePhotoChooser().
    virtual void pickPhoto(std::function<void(const std::string& path)> answer) = 0;
    virtual void closePhotoChooser() = 0;
};

// The module's one exported symbol, a C function that returns its Module (alive until the end).
inline constexpr const char* kEntrySymbol = "kest_desktop_ui_module";
using Entry = Module* (*)();

// The module's file name; the client looks for it next to its executable.
inline constexpr const char* kModuleFileName = "kest-desktop-ui.so";

}  // namespace kest::backends::desktop_ui
