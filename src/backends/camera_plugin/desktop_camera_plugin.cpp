/*
 * Answers photo requests that arrive by method name and reports each outcome as a message. Neither
 * kind of request blocks: takePhoto() only notes that a still is wanted, and pickPhoto() only asks
 * the chooser, unless a preset photo or a failure can be reported at once. poll() later finishes
 * both, turning the camera's next frame into a file and passing on the chooser's answer. That
 * answer crosses from the chooser's side through the shared, locked Picks, so poll() must keep
 * being called for anything pending to be answered.
 */
#include "backends/camera_plugin/desktop_camera_plugin.hpp"

#include <mutex>
#include <utility>

#include "backends/camera_plugin/jpeg_still.hpp"
#include "engine/log.hpp"
#include "platform/camera_plugin.hpp"

namespace kest::backends {

namespace plugin = platform::camera_plugin;

// What the chooser answered: a path, none chosen, or why the chooser could not open.
struct DesktopCameraPlugin::Picks {
    struct Answer {
        // Empty, with unavailable empty too, when the user closed the chooser without a choice.
        std::string path;
        std::string unavailable;  // not empty: the module could not be had
    };
    std::mutex mutex;
    std::optional<Answer> answer;

    void put(Answer a) {
        std::lock_guard lock(mutex);
        answer = std::move(a);
    }
    std::optional<Answer> take() {
        std::lock_guard lock(mutex);
        // Leaves the slot empty, so each answer is reported once.
        return std::exchange(answer, std::nullopt);
    }
};

DesktopCameraPlugin::DesktopCameraPlugin(Options options)
    : options_(std::move(options)), picks_(std::make_shared<Picks>()) {}

DesktopCameraPlugin::~DesktopCameraPlugin() {
    // A camera that was already playing when the photo was asked for belongs to someone else and
    // is left running.
    if (startedCamera_ && options_.camera) options_.camera->stop();
    // askedChooser_ is set only after pickPhoto() has found a ui, so the pointer needs no check
    // here.
    if (askedChooser_) options_.ui->run([](desktop_ui::Module& module) { module.closePhotoChooser(); });
}

void DesktopCameraPlugin::setReportHandler(Report report) { report_ = std::move(report); }

bool DesktopCameraPlugin::hasClass(const std::string& className) const { return className == plugin::className; }

void DesktopCameraPlugin::report(const char* message, const std::string& argument) {
    if (report_) report_(plugin::reportObject, message, argument);
    else logError(std::string("camera plugin: nobody takes the report ") + message + "; it is dropped");
}

void DesktopCameraPlugin::callStatic(const std::string& className, const std::string& method,
                                     const std::vector<std::string>&) {
    // A foreign class gets a log line only; an unknown method of the right class gets a failure
    // report, since its caller may be waiting for an answer.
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
        // poll() leaves the camera on after the still; the destructor stops it because of this
        // flag.
        startedCamera_ = true;
    }
    // The start of the wait that poll() measures against stillPatience.
    stillSince_ = std::chrono::steady_clock::now();
}

void DesktopCameraPlugin::poll() {
    // Comes first, since the return below would otherwise hold back the chooser's answer whenever
    // no still is wanted.
    reportPick();
    if (!stillSince_) return;
    auto frame = options_.camera->takeFrame();
    if (!frame) {
        // No frame yet: the request stays open and the next poll() tries again, until the patience
        // (5 seconds by default) runs out.
        if (std::chrono::steady_clock::now() - *stillSince_ < options_.stillPatience) return;
        stillSince_.reset();
        report(plugin::onFailure, "相機沒有畫面");
        return;
    }
    // Cleared before the outcome is reported, so a report handler that asks for another photo at
    // once is not taken for a repeat.
    stillSince_.reset();
    std::error_code ec;
    std::filesystem::create_directories(options_.photoFolder, ec);
    // Milliseconds since the epoch name the file, which keeps photos taken at different moments
    // apart.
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
    // The preset photo is checked at each pick and needs neither a window nor the desktop UI
    // module.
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
    if (!windowShown_ || !options_.ui) {
        report(plugin::onFailure, "沒有視窗可以選擇照片");
        return;
    }
    if (picking_) return;  // the open chooser answers
    picking_ = true;
    askedChooser_ = true;
    // The callbacks hold the shared Picks and not this object: they may come on another thread, or
    // after the plugin is gone, and still write to living memory.
    options_.ui->run(
        [picks = picks_](desktop_ui::Module& module) {
            module.pickPhoto([picks](const std::string& path) { picks->put({.path = path}); });
        },
        [picks = picks_](const std::string& reason) { picks->put({.unavailable = reason}); });
}

void DesktopCameraPlugin::reportPick() {
    auto answer = picks_->take();
    if (!answer) return;
    // Cleared before the report, so its handler may open the chooser again.
    picking_ = false;
    // Tested before the path, because an answer with a reason has an empty path too and would pass
    // for a cancelled choice.
    if (!answer->unavailable.empty()) {
        logError("camera plugin: the file chooser cannot open (" + answer->unavailable + "); the pick fails");
        report(plugin::onFailure, "無法開啟相簿，請更新應用程式或呼叫技術支援");
    } else if (answer->path.empty()) {
        report(plugin::onFailure, "沒有選擇照片");
    } else {
        report(plugin::onPickComplete, answer->path);
    }
}

}  // namespace kest::backends
