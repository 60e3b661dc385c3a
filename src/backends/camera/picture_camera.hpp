#pragma once
// A camera that shows pictures: one PNG or JPEG delivered again as a fresh frame at the
// camera's rate, or a folder of them shown in name order, looping. For demos, tests and
// people without a webcam. Frames are made on a worker thread and picked up by takeFrame().
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "engine/picture.hpp"
#include "platform/camera.hpp"

namespace kest::backends {

class PictureCamera : public platform::Camera {
public:
    struct Options {
        std::filesystem::path source;  // a picture or a folder; empty shows nothing until setSource
        double framesPerSecond = 30;
        bool frontFacing = false;      // the facing of the one device reported by default
        int rotationDegrees = 0;       // what every frame reports, for tests of the preview
        bool mirrored = false;
        // Replaces the default list of one device named "picture".
        std::vector<platform::CameraDevice> devices;
        bool permissionGranted = true;
    };

    explicit PictureCamera(Options options);
    ~PictureCamera() override;

    // Empty when the source given at start holds no readable picture, so that the screens
    // behave as on a device without a camera.
    std::vector<platform::CameraDevice> devices() override;
    bool requestPermission() override { return options_.permissionGranted; }
    bool start(const std::string& deviceName, int requestedWidth, int requestedHeight) override;
    void stop() override;
    bool isPlaying() const override;
    std::optional<platform::CameraFrame> takeFrame() override;

    // Puts another picture (or folder) in front of the camera; safe from any thread.
    void setSource(const std::filesystem::path& source);
    // Puts a picture made in memory in front of the camera, until the next setSource or
    // showPicture; safe from any thread.
    void showPicture(engine::PicturePtr picture);

private:
    // The pictures of `source` in name order; logs and returns none when there are none.
    static std::vector<std::filesystem::path> listPictures(const std::filesystem::path& source);
    engine::PicturePtr load(const std::filesystem::path& file);  // worker thread; cached
    void run();

    Options options_;
    bool usable_ = false;  // the first source held a picture
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::filesystem::path> pictures_;
    engine::PicturePtr shown_;  // when set, shown instead of pictures_
    std::size_t next_ = 0;
    bool playing_ = false;
    bool quitting_ = false;
    std::optional<platform::CameraFrame> latest_;
    std::uint64_t delivered_ = 0;  // frames handed to latest_, for their sequence numbers
    std::map<std::filesystem::path, engine::PicturePtr> cache_;  // worker thread only
    std::thread worker_;
};

}  // namespace kest::backends
