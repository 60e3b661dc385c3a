#pragma once
// Decodes downloaded pictures on a thread of its own, one at a time, so that a large picture
// never stalls a frame.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "backends/picture/untrusted_picture.hpp"
#include "platform/picture_decoder.hpp"

namespace kest::backends {

class BackgroundPictureDecoder final : public platform::PictureDecoder {
public:
    explicit BackgroundPictureDecoder(PictureLimits limits = {});
    // Drops the jobs not started; waits for the one being decoded (its `done` still runs).
    ~BackgroundPictureDecoder() override;

    BackgroundPictureDecoder(const BackgroundPictureDecoder&) = delete;
    BackgroundPictureDecoder& operator=(const BackgroundPictureDecoder&) = delete;

    void decode(std::string bytes, std::function<void(platform::DecodedPicture)> done) override;

private:
    void run();

    using Job = std::pair<std::string, std::function<void(platform::DecodedPicture)>>;
    const PictureLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace kest::backends
