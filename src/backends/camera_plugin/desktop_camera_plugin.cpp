#include "backends/camera_plugin/desktop_camera_plugin.hpp"

#include <gtk/gtk.h>

#include "backends/camera_plugin/jpeg_still.hpp"
#include "backends/gtk/gtk_loop.hpp"
#include "engine/log.hpp"
#include "platform/camera_plugin.hpp"

namespace kest::backends {

namespace plugin = platform::camera_plugin;

// GTK's native chooser, shown without blocking; its answer comes in gtk::iterate().
// It stays until the next PickPhoto or the plugin's end, never inside its own answer.
struct DesktopCameraPlugin::Chooser {
    DesktopCameraPlugin* owner = nullptr;
    GtkFileChooserNative* dialog = nullptr;
    bool answered = false;
    ~Chooser() {
        g_signal_handlers_disconnect_matched(dialog, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
        g_object_unref(dialog);
    }
};

DesktopCameraPlugin::DesktopCameraPlugin(Options options) : options_(std::move(options)) {}

DesktopCameraPlugin::~DesktopCameraPlugin() {
    if (startedCamera_ && options_.camera) options_.camera->stop();
}

void DesktopCameraPlugin::setReportHandler(Report report) { report_ = std::move(report); }

bool DesktopCameraPlugin::hasClass(const std::string& className) const { return className == plugin::className; }

void DesktopCameraPlugin::report(const char* message, const std::string& argument) {
    if (report_) report_(plugin::reportObject, message, argument);
    else logError(std::string("camera plugin: nobody takes the report ") + message + "; it is dropped");
}

void DesktopCameraPlugin::callStatic(const std::string& className, const std::string& method,
                                     const std::vector<std::string>&) {
    if (className != plugin::className) {
        logError("camera plugin: no class " + className + "; the call " + method + " is dropped");
        return;
    }
    if (method == plugin::takePhoto) takePhoto();
    else if (method == plugin::pickPhoto) pickPhoto();
    else if (method == plugin::captureVideo || method == plugin::playVideo || method == plugin::pickVideo)
        report(plugin::onFailure, "桌面版不支援影片功能");
    else report(plugin::onFailure, "不支援的操作：" + method);
}

// ---- TakePhoto: the next frame of the camera, written as a JPEG

void DesktopCameraPlugin::takePhoto() {
    platform::Camera* camera = options_.camera;
    if (!camera || camera->devices().empty()) {
        report(plugin::onFailure, "找不到相機");
        return;
    }
    if (stillSince_) return;  // one still at a time; that one answers
    if (!camera->isPlaying()) {
        if (!camera->requestPermission()) {
            report(plugin::onFailure, "沒有使用相機的權限");
            return;
        }
        if (!camera->start(camera->devices().front().name, 1280, 720)) {
            report(plugin::onFailure, "相機無法啟動");
            return;
        }
        startedCamera_ = true;
    }
    stillSince_ = std::chrono::steady_clock::now();
}

void DesktopCameraPlugin::poll() {
    if (!stillSince_) return;
    auto frame = options_.camera->takeFrame();
    if (!frame) {
        if (std::chrono::steady_clock::now() - *stillSince_ < options_.stillPatience) return;
        stillSince_.reset();
        report(plugin::onFailure, "相機沒有畫面");
        return;
    }
    stillSince_.reset();
    std::error_code ec;
    std::filesystem::create_directories(options_.photoFolder, ec);
    auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count();
    auto file = std::filesystem::absolute(options_.photoFolder / ("photo-" + std::to_string(stamp) + ".jpg"), ec);
    std::string problem = writeJpeg(*frame, file);
    if (!problem.empty()) {
        logError("camera plugin: the photo is not kept: " + problem);
        report(plugin::onFailure, "照片無法儲存");
        return;
    }
    logLine("camera plugin: photo taken, " + std::to_string(frame->width) + "x" + std::to_string(frame->height));
    report(plugin::onTakePhotoComplete, file.string());
}

// ---- PickPhoto: the photo given beforehand, or the user's choice

void DesktopCameraPlugin::pickPhoto() {
    if (!options_.pickedPhoto.empty()) {
        std::error_code ec;
        auto file = std::filesystem::absolute(options_.pickedPhoto, ec);
        if (ec || !std::filesystem::is_regular_file(file, ec)) {
            logError("camera plugin: the photo to pick is not there: " + options_.pickedPhoto.string());
            report(plugin::onFailure, "找不到照片");
            return;
        }
        report(plugin::onPickComplete, file.string());
        return;
    }
    if (!windowShown_ || !gtk::start()) {
        report(plugin::onFailure, "沒有視窗可以選擇照片");
        return;
    }
    if (chooser_ && !chooser_->answered) return;  // the open chooser answers
    chooser_ = std::make_unique<Chooser>();
    chooser_->owner = this;
    chooser_->dialog = gtk_file_chooser_native_new("選擇照片", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "選擇", "取消");
    GtkFileFilter* pictures = gtk_file_filter_new();
    gtk_file_filter_set_name(pictures, "照片 (JPEG, PNG)");
    gtk_file_filter_add_mime_type(pictures, "image/jpeg");
    gtk_file_filter_add_mime_type(pictures, "image/png");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser_->dialog), pictures);  // takes the filter
    auto onResponse = +[](GtkNativeDialog* dialog, gint response, gpointer data) {
        auto& chooser = *static_cast<Chooser*>(data);
        chooser.answered = true;
        std::string path;
        if (response == GTK_RESPONSE_ACCEPT)
            if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                path = name;
                g_free(name);
            }
        if (path.empty()) chooser.owner->report(plugin::onFailure, "沒有選擇照片");
        else chooser.owner->report(plugin::onPickComplete, path);
    };
    g_signal_connect(chooser_->dialog, "response", G_CALLBACK(onResponse), chooser_.get());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_->dialog));
}

}  // namespace kest::backends
