#pragma once
// Looks for a target picture in camera frames on a frame worker (platform/frame_worker.hpp), so
// the frame thread only hands frames over. The target is learnt first, then the newest frame
// given is matched: a frame that waits while the worker is busy is replaced by a newer one, so
// the work never falls behind the camera. Its answers come through callbacks called on the
// worker's thread (wrap them with engine::onFrameLoop to reach the frame loop).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/picture.hpp"
#include "platform/frame_worker.hpp"
#include "platform/image_matcher.hpp"

namespace kest::trigger {

// The answer for one frame: the target's corners in its pixels, or none.
struct FrameMatch {
    std::optional<platform::TargetCorners> corners;
    int width = 0, height = 0;  // of the frame
};

class TargetFinder {
public:
    struct Callbacks {
        std::function<void(std::string error)> learnt;  // once; an empty error: frames are looked at
        std::function<void(FrameMatch)> matched;        // once for each frame matched
    };
    // `worker` serves this finder alone while it lives (a job of another user would replace a
    // waiting one of the finder's); it and `matching` outlive the finder's jobs. Learning starts
    // at once.
    TargetFinder(platform::FrameWorker& worker, platform::ImageMatching& matching, engine::PicturePtr target,
                 Callbacks callbacks);
    // No callback runs after this; a match under way ends on the worker unheard.
    ~TargetFinder();
    TargetFinder(const TargetFinder&) = delete;
    TargetFinder& operator=(const TargetFinder&) = delete;

    // Frame thread. Costs a pointer hand-over: the pixels are shared, not copied.
    void offer(engine::PicturePtr frame);

private:
    struct Work;  // what the finder's jobs share

    platform::FrameWorker& worker_;
    std::shared_ptr<Work> work_;
};

}  // namespace kest::trigger
