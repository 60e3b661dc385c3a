#include "trigger/camera_scanner.hpp"

#include <exception>

#include "engine/log.hpp"

namespace kest::trigger {

std::optional<platform::CameraDevice> chooseCamera(const std::vector<platform::CameraDevice>& devices) {
    std::optional<platform::CameraDevice> back, front;
    for (const auto& d : devices) (d.frontFacing ? front : back) = d;
    return back ? back : front;
}

bool CameraScanner::open(platform::Camera* camera, platform::Qr* qr, int requestedWidth, int requestedHeight,
                         engine::IoHold feed) {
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
    qr_ = qr;
    available_ = true;
    feed_ = std::move(feed);
    return true;
}

void CameraScanner::stop() {
    if (camera_) camera_->stop();
    feed_.release();
}

void CameraScanner::scanStep(engine::RawImage* preview, const TextHandler& onText) {
    if (!available_) return;
    if (std::optional<platform::CameraFrame> newest = camera_->takeFrame()) {
        if (newest->width > 0 && newest->height > 0 &&
            newest->rgba.size() >= std::size_t(newest->width) * std::size_t(newest->height) * 4) {
            auto picture = std::make_shared<engine::Picture>();
            picture->width = newest->width;
            picture->height = newest->height;
            picture->rgba = std::move(newest->rgba);
            frame_ = std::move(picture);
            rotation_ = newest->rotationDegrees;
            mirrored_ = newest->mirrored;
        } else {
            logError("camera: a frame of " + std::to_string(newest->width) + "x" + std::to_string(newest->height) +
                     " with " + std::to_string(newest->rgba.size()) + " bytes is dropped");
        }
    }
    if (!frame_) return;
    if (preview) {
        preview->aspect = float(frame_->width) / float(frame_->height);
        preview->scale = mirrored_ ? engine::Vec3{1, -1, 1} : engine::Vec3{1, 1, 1};
        preview->rotationDegrees = float(-rotation_);
        preview->picture = frame_;
        preview->enabled = true;
    }
    if (!qr_) return;
    try {
        // Held here so that a handler that stops the scanner cannot free the pixels under it.
        engine::PicturePtr current = frame_;
        if (std::optional<std::string> text = qr_->decode(current->rgba.data(), current->width, current->height))
            onText(*text);
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

}  // namespace kest::trigger
