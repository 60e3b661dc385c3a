#include "trigger/target_finder.hpp"

#include <exception>

#include "engine/log.hpp"

namespace kest::trigger {

TargetFinder::TargetFinder(platform::ImageMatching& matching, engine::PicturePtr target, Callbacks callbacks)
    : callbacks_(std::move(callbacks)), worker_([this, &matching, target = std::move(target)] { run(matching, target); }) {}

TargetFinder::~TargetFinder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void TargetFinder::offer(engine::PicturePtr frame) {
    {
        std::lock_guard lock(mutex_);
        waiting_ = std::move(frame);
    }
    wake_.notify_one();
}

void TargetFinder::run(platform::ImageMatching& matching, engine::PicturePtr target) {
    std::unique_ptr<platform::TargetMatcher> matcher;
    std::string error;
    try {
        if (!target) error = "there is no target picture";
        else matcher = matching.learn({target->rgba.data(), target->width, target->height}, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    target.reset();
    if (!matcher && error.empty()) error = "the target could not be learnt";
    if (callbacks_.learnt) callbacks_.learnt(matcher ? std::string() : error);
    if (!matcher) return;
    for (;;) {
        engine::PicturePtr frame;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_; });
            if (stopping_) return;
            frame = std::move(waiting_);
        }
        FrameMatch match{.width = frame->width, .height = frame->height};
        try {
            match.corners = matcher->find({frame->rgba.data(), frame->width, frame->height});
        } catch (const std::exception& e) {
            logError("AR: matching a frame failed: " + std::string(e.what()) + "; the next frame is tried");
        }
        if (callbacks_.matched) callbacks_.matched(std::move(match));
    }
}

}  // namespace kest::trigger
