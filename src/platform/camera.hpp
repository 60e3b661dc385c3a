#pragma once
// Camera feed. Frames are produced in the background; the latest one is read from the frame loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kest::platform {

struct CameraDevice {
    std::string name;
    bool frontFacing = false;
};

struct CameraFrame {
    int width = 0;
    int height = 0;
    int rotationDegrees = 0;   // clockwise turn that makes the picture upright
    bool mirrored = false;
    std::vector<std::uint8_t> rgba;
    // Counts the frames the camera delivered, from 1; a reader that sees the number grow has
    // a new frame, and one that sees it jump has missed frames.
    std::uint64_t sequence = 0;
};

class Camera {
public:
    virtual ~Camera() = default;
    virtual std::vector<CameraDevice> devices() = 0;
    // Asks the user to allow camera use; the desktop allows it without asking.
    virtual bool requestPermission() { return true; }
    // An empty name starts the platform's default camera.
    virtual bool start(const std::string& deviceName, int requestedWidth, int requestedHeight) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // The newest frame since the last call, if any.
    virtual std::optional<CameraFrame> takeFrame() = 0;
};

}  // namespace kest::platform
