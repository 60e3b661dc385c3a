/*
 * Hands queued pictures to one worker thread in the order they came. `decode` only queues and
 * wakes the worker, and `done` is called on that worker's thread; the mutex guards the queue and
 * the stop flag.
 */
#include "backends/picture/background_decoder.hpp"

namespace kest::backends {

BackgroundPictureDecoder::BackgroundPictureDecoder(PictureLimits limits)
    : limits_(limits), thread_([this] { run(); }) {}

BackgroundPictureDecoder::~BackgroundPictureDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

void BackgroundPictureDecoder::decode(std::string bytes, std::function<void(platform::DecodedPicture)> done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(std::move(bytes), std::move(done));
    }
    wake_.notify_one();
}

void BackgroundPictureDecoder::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Unlocked while decoding, so `decode` does not wait for a picture, and `done` may itself
        // queue another one.
        lock.unlock();
        job.second(decodeUntrustedPicture(job.first, limits_));
        lock.lock();
    }
}

}  // namespace kest::backends
