#pragma once
// The camera and gallery plugin on the desktop, reached through the native bridge. TakePhoto
// writes a still of the camera as a JPEG into the photo folder; PickPhoto answers with the
// photo given beforehand (--pick-photo), or asks the user with GTK's file chooser over the
// client's window (the desktop UI module's, loaded for it); the video operations are not there on the desktop and fail with a text
// for the user. Reports go to the object "CameraCapture" through the report handler.
// Frame loop thread only; poll() runs once a frame.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "backends/desktop_ui/desktop_ui.hpp"
#include "platform/camera.hpp"
#include "platform/native_bridge.hpp"

namespace kest::backends {

class DesktopCameraPlugin final : public platform::NativeBridge {
public:
    struct Options {
        platform::Camera* camera = nullptr;  // none: TakePhoto fails
        std::filesystem::path photoFolder;   // where taken photos are written
        std::filesystem::path pickedPhoto;   // when set, PickPhoto answers with it and asks no one
        DesktopUi* ui = nullptr;             // the file chooser's module; none: no one to ask
        std::chrono::seconds stillPatience{5};
    };

    explicit DesktopCameraPlugin(Options options);
    ~DesktopCameraPlugin() override;

    void setReportHandler(Report report) override;
    bool hasClass(const std::string& className) const override;
    void callStatic(const std::string& className, const std::string& method,
                    const std::vector<std::string>& args) override;

    // Whether the client shows a window a file chooser can ask over; told every frame.
    void setWindowShown(bool shown) { windowShown_ = shown; }
    // Takes the still a TakePhoto waits for, once the camera has a frame, and reports the
    // file chooser's answer.
    void poll();

    struct Picks;

private:
    void report(const char* message, const std::string& argument);
    void takePhoto();
    void pickPhoto();

    Options options_;
    Report report_;
    bool windowShown_ = false;
    std::optional<std::chrono::steady_clock::time_point> stillSince_;  // a TakePhoto under way
    bool startedCamera_ = false;
    void reportPick();

    std::shared_ptr<Picks> picks_;  // the file chooser's answer, from the module's thread
    bool picking_ = false;          // a chooser was asked and has not answered
    bool askedChooser_ = false;
};

}  // namespace kest::backends
