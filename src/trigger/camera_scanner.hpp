#pragma once
// The camera scanning loop that the scanning screens share: choosing and starting the camera,
// turning its live preview upright, and decoding the current frame on every GUI pass. Each
// screen brings its own handling of a decoded text.
//
//   scanner.open(world.services().camera, world.services().qr, width, height);  // Start
//   if (flag) scanner.scanStep(previewElement, [&](const std::string& text) { ... });  // OnGUI
//   scanner.stop();  // once a code is accepted, or when the screen goes
//
// Frame loop only. Copyable, so a behaviour that owns one can be copied from a template.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/elements.hpp"
#include "engine/pending_io.hpp"
#include "engine/picture.hpp"
#include "platform/camera.hpp"
#include "platform/qr.hpp"

namespace kest::trigger {

// The device to use: the last back-facing camera of the list, else the last front-facing one;
// none for an empty list.
std::optional<platform::CameraDevice> chooseCamera(const std::vector<platform::CameraDevice>& devices);

class CameraScanner {
public:
    using TextHandler = std::function<void(const std::string& text)>;

    // Chooses a camera and starts it at the requested size in pixels. Without one it logs
    // "No camera detected" (or "Unable to find back camera") and returns false; so does a
    // null camera service. The QR service may be null: frames are then shown, not decoded.
    // `feed` (World::holdIo) is kept while the feed runs: its frames come in real time.
    bool open(platform::Camera* camera, platform::Qr* qr, int requestedWidth, int requestedHeight,
              engine::IoHold feed = {});
    // A camera feed was started (it stays true after stop()).
    bool available() const { return available_; }
    bool playing() const { return camera_ && camera_->isPlaying(); }
    // Stops the feed, if there is one.
    void stop();

    // One GUI pass: takes the newest frame, if the feed has one, turns `preview` (may be null)
    // upright by the frame's rotation and mirroring with the frame's aspect, shows the frame in
    // it (enabling it, so a screen may hide it until then), decodes the current frame and hands a found text to `onText`. An error of the decoder
    // or of `onText` is logged as a warning; the next pass scans again. Does nothing before
    // open() succeeded or before the first frame.
    void scanStep(engine::RawImage* preview, const TextHandler& onText);

    // The current frame (null before the first one), e.g. for a still photo.
    const engine::PicturePtr& frame() const { return frame_; }
    int frameRotation() const { return rotation_; }
    bool frameMirrored() const { return mirrored_; }

private:
    platform::Camera* camera_ = nullptr;
    platform::Qr* qr_ = nullptr;
    bool available_ = false;
    engine::PicturePtr frame_;
    int rotation_ = 0;
    bool mirrored_ = false;
    engine::IoHold feed_;
};

}  // namespace kest::trigger
