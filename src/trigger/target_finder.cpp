#include "trigger/target_finder.hpp"

#include <exception>
#include <mutex>

#include "engine/log.hpp"

namespace kest::trigger {

// The worker runs one job at a time, so what only jobs touch needs no lock; the callbacks are
// guarded so that the finder's going waits for one under way and stops the rest.
struct TargetFinder::Work {
    Work(platform::ImageMatching& m, engine::PicturePtr t, Callbacks c)
        : matching(m), target(std::move(t)), callbacks(std::move(c)) {}

    platform::ImageMatching& matching;
    engine::PicturePtr target;                         // jobs only, until learnt
    std::unique_ptr<platform::TargetMatcher> matcher;  // jobs only
    bool triedLearning = false;                        // jobs only

    std::mutex mutex;
    Callbacks callbacks;  // emptied when the finder goes

    // The first job learns, whichever it is: a frame's job may replace the learning one.
    void learnOnce() {
        if (triedLearning) return;
        triedLearning = true;
        std::string error;
        try {
            if (!target) error = "there is no target picture";
            else matcher = matching.learn({target->rgba.data(), target->width, target->height}, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        target.reset();
        if (!matcher && error.empty()) error = "the target could not be learnt";
        std::lock_guard lock(mutex);
        if (callbacks.learnt) callbacks.learnt(matcher ? std::string() : error);
    }
    void match(const engine::PicturePtr& frame) {
        if (!matcher) return;
        FrameMatch match{.width = frame->width, .height = frame->height};
        try {
            match.corners = matcher->find({frame->rgba.data(), frame->width, frame->height});
        } catch (const std::exception& e) {
            logError("AR: matching a frame failed: " + std::string(e.what()) + "; the next frame is tried");
        }
        std::lock_guard lock(mutex);
        if (callbacks.matched) callbacks.matched(std::move(match));
    }
};

TargetFinder::TargetFinder(platform::FrameWorker& worker, platform::ImageMatching& matching, engine::PicturePtr target,
                           Callbacks callbacks)
    : worker_(worker),
      work_(std::make_shared<Work>(matching, std::move(target), std::move(callbacks))) {
    worker_.submit([work = work_] { work->learnOnce(); });
}

TargetFinder::~TargetFinder() {
    std::lock_guard lock(work_->mutex);
    work_->callbacks = {};
}

void TargetFinder::offer(engine::PicturePtr frame) {
    worker_.submit([work = work_, frame = std::move(frame)] {
        work->learnOnce();
        work->match(frame);
    });
}

}  // namespace kest::trigger
