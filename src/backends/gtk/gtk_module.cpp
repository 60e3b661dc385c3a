// The desktop UI module's entry: GTK run by the loader's thread, the photo chooser and, when
// built with WebKit, the web view.
#include <gtk/gtk.h>

#include <cstdlib>

#include "backends/desktop_ui/desktop_ui_module.hpp"
#include "backends/gtk/gtk_loop.hpp"
#include "backends/gtk/gtk_photo_chooser.hpp"
#ifdef KEST_WITH_WEBKIT
#include "backends/webkit/webkit_view.hpp"
#endif

namespace kest::backends::gtk {
namespace {

class GtkModule final : public desktop_ui::Module {
public:
    std::optional<std::string> start() override {
        if (gtk::start()) return std::nullopt;
        const char* display = std::getenv("DISPLAY");
        return std::string("GTK cannot start: no X display") + (display ? std::string(" at ") + display : " (DISPLAY unset)");
    }
    void waitAndDispatch() override { g_main_context_iteration(nullptr, TRUE); }
    void wake() override { g_main_context_wakeup(nullptr); }
    std::unique_ptr<desktop_ui::HostedWebView> makeWebView() override {
#ifdef KEST_WITH_WEBKIT
        return std::make_unique<WebKitView>();
#else
        return nullptr;
#endif
    }
    void pickPhoto(std::function<void(const std::string&)> answer) override { chooser_.ask(std::move(answer)); }
    void closePhotoChooser() override { chooser_.close(); }

private:
    PhotoChooser chooser_;
};

}  // namespace
}  // namespace kest::backends::gtk

// GTK cannot be unloaded or ended, so the module lives until the process ends.
extern "C" __attribute__((visibility("default"))) kest::backends::desktop_ui::Module* kest_desktop_ui_module() {
    static auto* module = new kest::backends::gtk::GtkModule;
    return module;
}
