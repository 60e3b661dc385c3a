/*
 * Shows at most one native file chooser at a time and hands the chosen path to a callback. ask()
 * builds a Dialog that holds the GTK object, the callback and the answered flag; the response
 * handler runs later, marks the Dialog answered and calls back. The Dialog stays allocated after
 * its answer, until ask() replaces it or close() drops it.
 */
#include "backends/gtk/gtk_photo_chooser.hpp"

#include <gtk/gtk.h>

namespace kest::backends::gtk {

struct PhotoChooser::Dialog {
    GtkFileChooserNative* native = nullptr;
    Answer answer;
    bool answered = false;
    ~Dialog() {
        // The handler was connected with this Dialog as its data, so matching on that cuts it off
        // before the memory goes.
        g_signal_handlers_disconnect_matched(native, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native));
        // Destroying a native dialog drops no reference; the one from its creation is released
        // here.
        g_object_unref(native);
    }
};

PhotoChooser::PhotoChooser() = default;
PhotoChooser::~PhotoChooser() = default;

void PhotoChooser::close() { dialog_.reset(); }

void PhotoChooser::ask(Answer answer) {
    if (dialog_ && !dialog_->answered) return;
    dialog_ = std::make_unique<Dialog>();
    dialog_->answer = std::move(answer);
    dialog_->native = gtk_file_chooser_native_new("選擇照片", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "選擇", "取消");
    GtkFileFilter* pictures = gtk_file_filter_new();
    gtk_file_filter_set_name(pictures, "照片 (JPEG, PNG)");
    gtk_file_filter_add_mime_type(pictures, "image/jpeg");
    gtk_file_filter_add_mime_type(pictures, "image/png");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog_->native), pictures);  // takes the filter
    auto onResponse = +[](GtkNativeDialog* native, gint response, gpointer data) {
        auto& dialog = *static_cast<Dialog*>(data);
        dialog.answered = true;
        // Stays empty on cancel, or when the choice has no local file name.
        std::string path;
        if (response == GTK_RESPONSE_ACCEPT)
            if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
                path = name;
                g_free(name);
            }
        if (dialog.answer) dialog.answer(path);
    };
    g_signal_connect(dialog_->native, "response", G_CALLBACK(onResponse), dialog_.get());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_->native));
}

}  // namespace kest::backends::gtk
