/*
 * Connects the camera, the preview and the code decoder for one screen. Once open() has succeeded,
 * each scanStep call takes at most one new frame, shows the current one and hands on at most one
 * decoded text. Decoding is asynchronous, so a text usually belongs to an earlier frame than the
 * one on show.
 */
#include "trigger/camera_scanner.hpp"

#include <exception>

#include "engine/log.hpp"
#include "engine/world.hpp"

namespace kest::trigger {

std::optional<platform::CameraDevice> chooseCamera(const std::vector<platform::CameraDevice>& devices) {
    std::optional<platform::CameraDevice> back, front;
    // Later devices overwrite earlier ones: for back A, front B, back C the result is C.
    for (const auto& d : devices) (d.frontFacing ? front : back) = d;
    return back ? back : front;
}

bool CameraScanner::open(engine::World& world, int requestedWidth, int requestedHeight) {
    platform::Camera* camera = world.services().camera;
    std::vector<platform::CameraDevice> devices = camera ? camera->devices() : std::vector<platform::CameraDevice>{};
    if (devices.empty()) {
        logLine("No camera detected");
        return false;
    }
    std::optional<platform::CameraDevice> chosen = chooseCamera(devices);
    if (!chosen || !camera->start(chosen->name, requestedWidth, requestedHeight)) {
        logLine("Unable to find back camera");
        return false;
    }
    camera_ = camera;
    decoder_.open(world);
    // Set only after the camera has started; scanStep relies on it before using camera_.
    available_ = true;
    feed_ = world.holdIo();
    return true;
}

// The last frame is kept, so frame() still returns it after the feed has stopped.
void CameraScanner::stop() {
    if (camera_) camera_->stop();
    feed_.release();
    decoder_.forget();
}

void CameraScanner::scanStep(engine::RawImage* preview, const TextHandler& onText) {
    if (!available_) return;
    bool fresh = false;
    if (std::optional<platform::CameraFrame> newest = camera_->takeFrame()) {
        if (newest->width > 0 && newest->height > 0 &&
            newest->rgba.size() >= std::size_t(newest->width) * std::size_t(newest->height) * 4) {
            auto picture = std::make_shared<engine::Picture>();
            picture->width = newest->width;
            picture->height = newest->height;
            picture->rgba = std::move(newest->rgba);
            // The old picture is replaced, not overwritten, since a decode or another reader may
            // still hold it.
            frame_ = std::move(picture);
            rotation_ = newest->rotationDegrees;
            mirrored_ = newest->mirrored;
            sequence_ = newest->sequence;
            fresh = true;
        } else {
            logError("camera: a frame of " + std::to_string(newest->width) + "x" + std::to_string(newest->height) +
                     " with " + std::to_string(newest->rgba.size()) + " bytes is dropped");
        }
    }
    if (!frame_) return;
    if (preview) {
        preview->aspect = float(frame_->width) / float(frame_->height);
        preview->scale = mirrored_ ? engine::Vec3{1, -1, 1} : engine::Vec3{1, 1, 1};
        // Turned against the frame's own rotation: a frame marked 90 is shown at -90.
        preview->rotationDegrees = float(-rotation_);
        preview->picture = frame_;
        preview->enabled = true;
    }
    // Passes without a new frame show the old one again but do not decode it twice.
    if (fresh && onText) decoder_.decode(frame_);
    // Asked on each pass, new frame or not, since a decode can finish between frames.
    std::optional<std::string> text = decoder_.take();
    if (!text) return;
    try {
        onText(*text);
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

}  // namespace kest::trigger
