#include "trigger/camera_scanner.hpp"

#include <exception>

#include "engine/log.hpp"
#include "engine/world.hpp"

namespace kest::trigger {

std::optional<platform::CameraDevice> chooseCamera(const std::vector<platform::CameraDevice>& devices) {
    std::optional<platform::CameraDevice> back, front;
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
    world_ = &world;
    camera_ = camera;
    qr_ = world.services().qr;
    worker_ = world.services().frameWorker;
    poster_ = world.poster();
    if (!inbox_) inbox_ = std::make_shared<Inbox>();
    available_ = true;
    feed_ = world.holdIo();
    return true;
}

void CameraScanner::stop() {
    if (camera_) camera_->stop();
    feed_.release();
    if (inbox_) {
        ++inbox_->generation;
        inbox_->found.clear();
    }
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
        preview->rotationDegrees = float(-rotation_);
        preview->picture = frame_;
        preview->enabled = true;
    }
    if (fresh && onText && qr_ && worker_) decodeOnWorker(world_->holdIo());
    if (inbox_->found.empty()) return;
    Found found = std::move(inbox_->found.front());
    inbox_->found.pop_front();
    if (!found.error.empty()) {
        logError(found.error);
        return;
    }
    try {
        onText(*found.text);
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

void CameraScanner::decodeOnWorker(engine::IoHold decoding) {
    // The job holds the frame, so a handler that stops the scanner cannot free the pixels
    // under the decoder; the frame is never written after it was made. The hold goes with the
    // job: a job replaced before it ran, one that found nothing and a text dropped by stop()
    // let it go as they are destroyed.
    worker_->submit([qr = qr_, frame = engine::PicturePtr(frame_), post = poster_,
                     inbox = std::weak_ptr<Inbox>(inbox_), generation = inbox_->generation,
                     decoding = std::move(decoding)]() mutable {
        Found found{.decoding = std::move(decoding)};
        try {
            found.text = qr->decode(frame->rgba.data(), frame->width, frame->height);
        } catch (const std::exception& e) {
            found.error = e.what();
        }
        if (!found.text && found.error.empty()) return;
        post([inbox, generation, found = std::move(found)]() mutable {
            auto in = inbox.lock();
            if (in && in->generation == generation) in->found.push_back(std::move(found));
        });
    });
}

}  // namespace kest::trigger
