#pragma once
// Looks for a target picture in camera frames on a worker thread of its own, so the frame
// thread only hands frames over. The worker first learns the target, then matches the newest
// frame it was given; a frame that waits while the worker is busy is replaced by a newer one,
// so the work never falls behind the camera. Its answers come through callbacks called on the
// worker thread (wrap them with engine::onFrameLoop to reach the frame loop).
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/picture.hpp"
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
    TargetFinder(platform::ImageMatching& matching, engine::PicturePtr target, Callbacks callbacks);
    // Stops the worker after the frame it is matching, if any; no callback runs after this.
    ~TargetFinder();
    TargetFinder(const TargetFinder&) = delete;
    TargetFinder& operator=(const TargetFinder&) = delete;

    // Frame thread. Costs a pointer hand-over: the pixels are shared, not copied.
    void offer(engine::PicturePtr frame);

private:
    void run(platform::ImageMatching& matching, engine::PicturePtr target);

    Callbacks callbacks_;
    std::mutex mutex_;
    std::condition_variable wake_;
    engine::PicturePtr waiting_;  // guarded by mutex_
    bool stopping_ = false;       // guarded by mutex_
    std::thread worker_;          // last: starts once the rest is ready
};

}  // namespace kest::trigger
