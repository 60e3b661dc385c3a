#pragma once
// Real webcams through Video4Linux2 (/dev/video*): frames in whatever format the device gives,
// converted to RGB24 by libv4lconvert and widened to RGBA, read on a worker thread.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/camera.hpp"

namespace kest::backends {

namespace v4l2 {
class Converter;
class MappedBuffers;
struct Formats;
}  // namespace v4l2

class V4l2Camera : public platform::Camera {
public:
    struct Options {
        std::filesystem::path deviceFolder = "/dev";  // where the video* nodes are
    };

    V4l2Camera();
    explicit V4l2Camera(Options options);
    ~V4l2Camera() override;

    // The capture devices among deviceFolder/video*, by path, in name order. Webcams face the
    // user, so every one is reported front-facing.
    std::vector<platform::CameraDevice> devices() override;
    bool start(const std::string& deviceName, int requestedWidth, int requestedHeight) override;
    void stop() override;
    bool isPlaying() const override { return playing_; }
    std::optional<platform::CameraFrame> takeFrame() override;

private:
    void capture(int fd, std::string device, int width, int height);
    // Negotiates a format, maps the buffers and streams; returns what failed, or empty after stop().
    std::string stream(int fd, int width, int height);
    // Publishes each converted frame until stop(); returns what failed, or empty.
    std::string publishFrames(int fd, v4l2::Converter& convert, const v4l2::Formats& formats,
                              const v4l2::MappedBuffers& buffers);

    Options options_;
    std::atomic<bool> playing_{false};
    std::atomic<bool> stopRequested_{false};
    std::mutex mutex_;
    std::optional<platform::CameraFrame> latest_;
    std::thread worker_;
};

}  // namespace kest::backends
