#pragma once
// The camera scanning loop that the scanning screens share: choosing and starting the camera,
// turning its live preview upright, and decoding each new frame once, on the frame worker
// (trigger/frame_decoder.hpp), so that the frame thread never waits on a decode. Each screen
// brings its own handling of a decoded text. The feed and each decode under way hold the
// world's gauge of outside work (World::holdIo): frames and decodes come in real time, so the
// virtual clock must not leap past them.
//
//   scanner.open(world, width, height);  // Start
//   if (flag) scanner.scanStep(previewElement, [&](const std::string& text) { ... });  // OnGUI
//   scanner.stop();  // once a code is accepted, or when the screen goes
//
// Frame loop only. Copyable before open(), so a behaviour that owns one can be copied from a
// template.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/elements.hpp"
#include "engine/pending_io.hpp"
#include "engine/picture.hpp"
#include "platform/camera.hpp"
#include "trigger/frame_decoder.hpp"

namespace kest::engine {
class World;
}

namespace kest::trigger {

// The device to use: the last back-facing camera of the list, else the last front-facing one;
// none for an empty list.
std::optional<platform::CameraDevice> chooseCamera(const std::vector<platform::CameraDevice>& devices);

class CameraScanner {
public:
    using TextHandler = std::function<void(const std::string& text)>;

    // Chooses a camera of the world's services and starts it at the requested size in pixels.
    // Without one it logs "No camera detected" (or "Unable to find back camera") and returns
    // false; so does a null camera service. Without a QR service or a frame worker, frames are
    // shown, not decoded. The feed holds the world's gauge until stop().
    bool open(engine::World& world, int requestedWidth, int requestedHeight);
    // A camera feed was started (it stays true after stop()).
    bool available() const { return available_; }
    bool playing() const { return camera_ && camera_->isPlaying(); }
    // Stops the feed, if there is one; decodes still under way are forgotten (each holds the
    // gauge until it ends).
    void stop();

    // One GUI pass: takes the newest frame, if the feed has one, turns `preview` (may be null)
    // upright by the frame's rotation and mirroring with the frame's aspect and shows the frame
    // in it (enabling it, so a screen may hide it until then), and gives a new frame to the
    // worker to decode, unless `onText` is empty (a screen that only shows the feed). A text
    // found in an earlier frame is handed to `onText`, one a pass, in the order of the frames.
    // An error of the decoder or of `onText` is logged as a warning; scanning goes on. Does nothing before open() succeeded or before the first frame.
    void scanStep(engine::RawImage* preview, const TextHandler& onText);

    // The current frame (null before the first one), e.g. for a still photo.
    const engine::PicturePtr& frame() const { return frame_; }
    int frameRotation() const { return rotation_; }
    bool frameMirrored() const { return mirrored_; }
    // The camera's number of the current frame (0 before the first one): it grows by each
    // new frame, so a reader of frame() can tell a new one from the one it has seen.
    std::uint64_t frameSequence() const { return sequence_; }

private:
    platform::Camera* camera_ = nullptr;
    FrameDecoder decoder_;
    bool available_ = false;
    engine::PicturePtr frame_;
    int rotation_ = 0;
    bool mirrored_ = false;
    std::uint64_t sequence_ = 0;
    engine::IoHold feed_;
};

}  // namespace kest::trigger
