/*
 * Lets callers use matching and clips before the AR module is loaded. learn() blocks until the
 * load ends, while play() returns at once with a LoadingClip that turns into the real clip later.
 * Both hold the ArLoader by reference, so it must outlive them.
 */
#include "backends/ar/loaded_ar.hpp"

namespace kest::backends {
namespace {

// A clip whose player is not loaded yet: it starts once the module is there.
class LoadingClip final : public platform::VideoClip {
public:
    LoadingClip(ArLoader& loader, std::string address) : loader_(loader), address_(std::move(address)) {}

    // Polling this is what moves the clip on: the real clip is created here, on the first call
    // after the load has ended well. Until then takeFrame() gives nothing.
    platform::ClipState state() override {
        if (!clip_) {
            switch (loader_.state()) {
                // wait() does not block here, as the state is already Ready.
                case ArLoader::State::Ready: clip_ = loader_.wait()->player().play(address_); break;
                case ArLoader::State::Failed: error_ = loader_.failure(); return platform::ClipState::Failed;
                default: return platform::ClipState::Starting;
            }
        }
        return clip_->state();
    }
    std::string error() const override { return clip_ ? clip_->error() : error_; }
    std::optional<platform::VideoFrame> takeFrame() override { return clip_ ? clip_->takeFrame() : std::nullopt; }

private:
    ArLoader& loader_;
    std::string address_;
    std::string error_;
    std::unique_ptr<platform::VideoClip> clip_;
};

}  // namespace

std::unique_ptr<platform::TargetMatcher> LoadedImageMatching::learn(platform::PixelView target, std::string& error) {
    ar::Module* module = loader_.wait();
    if (!module) {
        error = loader_.failure();
        return nullptr;
    }
    return module->matching().learn(target, error);
}

std::unique_ptr<platform::VideoClip> LoadedVideoPlayer::play(const std::string& address) {
    loader_.start();
    return std::make_unique<LoadingClip>(loader_, address);
}

}  // namespace kest::backends
