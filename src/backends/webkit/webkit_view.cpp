/*
 * Shows a web page with WebKitGTK, either inside a given X11 window or in an offscreen one, and
 * reports page messages, finished loads and errors through callbacks. WebKitView forwards to Impl,
 * whose window pointer tells whether a view is open. Margins and host size are remembered while
 * closed and applied on opening, but the host window itself is read only in open(), so setHost()
 * has to come first. Signal handlers hold a raw Impl pointer, which is why closing disconnects
 * them before anything is torn down.
 */
#include "backends/webkit/webkit_view.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>

#include "backends/gtk/gtk_loop.hpp"
#include "engine/log.hpp"

namespace kest::backends {

namespace {
// The page-to-app handler: window.webkit.messageHandlers.kest.postMessage(text).
constexpr const char* kHandlerName = "kest";

// The UTF-16 length of a string value, read without converting it.
std::size_t lengthOf(JSCValue* value) {
    // The property comes back as a new reference, released below. A missing or non-numeric length
    // counts as 0.
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const double units = length && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
    if (length) g_object_unref(length);
    return units > 0 ? std::size_t(units) : 0;
}

// The views' web context, kept until the process ends. Not WebKit's default one: that one is
// released by an exit handler, which WebKit refuses on any thread but the one GTK runs on
// (the desktop UI module's thread, not the program's main one).
WebKitWebContext* webContext() {
    static WebKitWebContext* context = webkit_web_context_new();
    return context;
}
}  // namespace

// State of one view. The widgets, flags and callbacks belong to a single opening, while the
// margins and host values survive close() for the next one. Signals carry this object's address,
// so it must not move while a view is open.
struct WebKitView::Impl {
    platform::WebViewCallbacks callbacks;
    GtkWidget* window = nullptr;  // holds the view; null while closed
    // Not an owning reference: the window holds the view and the view holds the content manager,
    // so destroying the window releases them.
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    bool reparented = false;
    bool visible = false;
    bool loadFailed = false;  // WebKit reports a finished load after a failed one too
    int left = 0, top = 0, right = 0, bottom = 0;
    unsigned long host = 0;
    int hostWidth = 540, hostHeight = 960;

    // ---- WebKit's signals
    static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
        auto& impl = *static_cast<Impl*>(self);
        // Owned by the result, so it is not released here.
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        // A UTF-8 text is at least as many bytes as its UTF-16 units: a longer one is not
        // copied out of the script engine at all.
        if (const std::size_t units = jsc_value_is_string(value) ? lengthOf(value) : 0; units > kLongestMessage) {
            logError("webkit: dropped a page message of " + std::to_string(units) + " characters, longer than " +
                     std::to_string(kLongestMessage));
            return;
        }
        // A value that is not a string is converted by JavaScript's rules, so the number 42
        // arrives as "42". The returned text is a copy that must be freed.
        char* text = jsc_value_to_string(value);
        std::string message = text ? text : "";
        g_free(text);
        if (impl.callbacks.onMessage) impl.callbacks.onMessage(message);
    }
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
        auto& impl = *static_cast<Impl*>(self);
        if (event == WEBKIT_LOAD_STARTED) impl.loadFailed = false;
        // A failed load sends started, load-failed, then finished. The flag set in between
        // swallows the last one, so that load reports onError but not onLoaded; the next start
        // clears it.
        if (event != WEBKIT_LOAD_FINISHED || impl.loadFailed) return;
        const char* uri = webkit_web_view_get_uri(view);
        if (impl.callbacks.onLoaded) impl.callbacks.onLoaded(uri ? uri : "");
    }
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer self) {
        auto& impl = *static_cast<Impl*>(self);
        impl.loadFailed = true;
        if (impl.callbacks.onError) impl.callbacks.onError(error && error->message ? error->message : "load failed");
        return TRUE;  // no error page of WebKit's own
    }
    static void onEvaluated(GObject* view, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        // The finish call yields either a value, owned here and released unused, or an error. The
        // handler gets no Impl pointer, so a script may complete after the view has closed.
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
            g_object_unref(value);
        if (error) {
            logError(std::string("webkit: a script failed: ") + error->message);
            g_error_free(error);
        }
    }

    void open(platform::WebViewOptions options) {
        content = webkit_user_content_manager_new();
        // The signal's detail must equal the name registered below, or page messages would not
        // reach this handler. Connecting before registering leaves no gap in which one could be
        // lost.
        g_signal_connect(content, (std::string("script-message-received::") + kHandlerName).c_str(),
                         G_CALLBACK(onScriptMessage), this);
        webkit_user_content_manager_register_script_message_handler(content, kHandlerName);
        view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext(), "user-content-manager", content, nullptr));
        g_object_unref(content);  // the view holds it
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        // No GPU is assumed; this saves a core and about 50 MB.
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        if (!options.userAgent.empty()) webkit_settings_set_user_agent(settings, options.userAgent.c_str());
        if (options.transparent) {
            GdkRGBA clear{0, 0, 0, 0};
            webkit_web_view_set_background_color(view, &clear);
        }
        g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), this);

        // With a host, a plain undecorated window is made so that it can be moved into the host;
        // without one, the page is rendered offscreen.
        if (host != 0) {
            window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        } else {
            window = gtk_offscreen_window_new();
        }
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        // Realizing creates the underlying X window without showing it; the reparenting below
        // needs its id.
        gtk_widget_realize(window);
        if (host != 0) {
            Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(window));
            XReparentWindow(display, GDK_WINDOW_XID(gtk_widget_get_window(window)), host, left, top);
            reparented = true;
        }
        place();
    }

    // The page covers the host window within the margins.
    void place() {
        if (!window) return;
        // A 540 by 960 host with margins of 100 at the top and 60 at the bottom leaves 540 by 800.
        // Margins larger than the host give 1, because X rejects a window of zero size.
        int width = std::max(1, hostWidth - left - right), height = std::max(1, hostHeight - top - bottom);
        gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
        gtk_window_resize(GTK_WINDOW(window), width, height);
        if (reparented) {
            Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(window));
            // As a child of the host, the window is positioned relative to the host's corner, so
            // left and top serve directly as coordinates.
            XMoveResizeWindow(display, GDK_WINDOW_XID(gtk_widget_get_window(window)), left, top, unsigned(width),
                              unsigned(height));
        }
    }

    void close() {
        if (!window) return;
        // Both disconnects come before the destroy: teardown can then no longer call into this
        // object, and the content manager is still reachable through the view.
        g_signal_handlers_disconnect_by_data(view, this);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view), this);
        gtk_widget_destroy(window);
        // Clearing the pointers makes a second close() return at once and turns later load and
        // script calls into no-ops.
        window = nullptr;
        view = nullptr;
        content = nullptr;
        reparented = false;
        visible = false;
        callbacks = {};
    }
};

WebKitView::WebKitView() : impl_(std::make_unique<Impl>()) {}

// Disconnects the signals while Impl still exists.
WebKitView::~WebKitView() { impl_->close(); }

void WebKitView::open(platform::WebViewCallbacks callbacks, platform::WebViewOptions options) {
    // Opening again replaces the current page. This has to precede the assignment below, since
    // closing clears the callbacks.
    impl_->close();
    impl_->callbacks = std::move(callbacks);
    // The callbacks are already in place, so the failure can be reported. The view stays null, and
    // later calls on it do nothing.
    if (!gtk::start()) {
        if (impl_->callbacks.onError) impl_->callbacks.onError("no display for the web view");
        return;
    }
    impl_->open(std::move(options));
}

void WebKitView::load(const std::string& url) {
    if (impl_->view) webkit_web_view_load_uri(impl_->view, url.c_str());
}

void WebKitView::evaluateJavaScript(const std::string& script) {
    // The -1 means the script ends at its null byte, and the null world name selects the page's
    // own script world. The call returns at once; errors arrive in onEvaluated().
    if (impl_->view)
        webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                            &Impl::onEvaluated, nullptr);
}

void WebKitView::setMargins(int left, int top, int right, int bottom) {
    impl_->left = left;
    impl_->top = top;
    impl_->right = right;
    impl_->bottom = bottom;
    // Does nothing while closed; open() applies the stored margins.
    impl_->place();
}

void WebKitView::setVisible(bool visible) {
    impl_->visible = visible;
    if (!impl_->window) return;
    // Shows the view inside as well, which open() adds to the window without showing it.
    if (visible) gtk_widget_show_all(impl_->window);
    else gtk_widget_hide(impl_->window);
}

void WebKitView::close() { impl_->close(); }

void WebKitView::setHost(unsigned long x11Window, int width, int height) {
    // Only a new size affects an open view. A new host window is just stored and takes effect at
    // the next open().
    bool resized = width != impl_->hostWidth || height != impl_->hostHeight;
    impl_->host = x11Window;
    impl_->hostWidth = width;
    impl_->hostHeight = height;
    if (resized) impl_->place();
}

}  // namespace kest::backends
