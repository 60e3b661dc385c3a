#pragma once
// Clips through GStreamer: playbin decodes, its pictures arrive as RGBA in an appsink (copied
// on GStreamer's streaming thread, handed over under a lock), its sound goes to the default
// audio output. Where no audio output opens (headless machines, tests) the sound goes to a
// fake sink that keeps the clip's pace, so the clip still plays.
#include <string>

#include "platform/video_player.hpp"

namespace kest::backends {

class GstVideoPlayer : public platform::VideoPlayer {
public:
    struct Options {
        std::string audioSink = "autoaudiosink";  // a GStreamer element name
    };
    GstVideoPlayer() = default;
    explicit GstVideoPlayer(Options options) : options_(std::move(options)) {}
    std::unique_ptr<platform::VideoClip> play(const std::string& address) override;

private:
    Options options_;
};

}  // namespace kest::backends
