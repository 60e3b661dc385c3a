#pragma once
// The client's image matching and video player: those of the AR module, which the first use
// loads (ArLoader). Without the module, learn() fails with the reason and missing() is true,
// and a clip reports Failed with the reason.
#include "backends/ar/ar_loader.hpp"
#include "platform/image_matcher.hpp"
#include "platform/video_player.hpp"

namespace kest::backends {

class LoadedImageMatching : public platform::ImageMatching {
public:
    explicit LoadedImageMatching(ArLoader& loader) : loader_(loader) {}
    // Waits for the module on the calling thread (a worker's).
    std::unique_ptr<platform::TargetMatcher> learn(platform::PixelView target, std::string& error) override;
    void prepare() override { loader_.start(); }
    bool missing() const override { return loader_.state() == ArLoader::State::Failed; }

private:
    ArLoader& loader_;
};

class LoadedVideoPlayer : public platform::VideoPlayer {
public:
    explicit LoadedVideoPlayer(ArLoader& loader) : loader_(loader) {}
    // The clip is Starting while the module loads, then plays through the module's player.
    std::unique_ptr<platform::VideoClip> play(const std::string& address) override;

private:
    ArLoader& loader_;
};

}  // namespace kest::backends
