// The GStreamer player on the demo clip: it plays to its end with pictures on the way, also
// where no audio output opens; a missing file, a server that is not there and a file that is
// no clip fail, and dropping a clip mid-way stops it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backends/gstreamer/gst_video_player.hpp"
#include "support/closed_port.hpp"

namespace kest {
namespace {

using platform::ClipState;

const std::string kClip = KEST_SOURCE_DIR "/tools/devserver/demo/clips/stall.webm";

// Polls as the frame loop does until the clip ends or fails (or a minute passes).
ClipState playOut(platform::VideoClip& clip, int* frames = nullptr) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    ClipState state = clip.state();
    while (state != ClipState::Ended && state != ClipState::Failed && std::chrono::steady_clock::now() < limit) {
        if (auto f = clip.takeFrame()) {
            EXPECT_EQ(f->rgba.size(), std::size_t(f->width) * std::size_t(f->height) * 4);
            if (frames) ++*frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state = clip.state();
    }
    return state;
}

TEST(Clip, PlaysToItsEndWithPictures) {
    // The default output, and one that cannot open, which leaves the clip to a fake sink.
    for (const char* audio : {"autoaudiosink", "no-such-audio-sink"}) {
        SCOPED_TRACE(audio);
        backends::GstVideoPlayer player({.audioSink = audio});
        auto clip = player.play(kClip);
        int frames = 0;
        EXPECT_EQ(playOut(*clip, &frames), ClipState::Ended) << clip->error();
        EXPECT_GT(frames, 10);
        EXPECT_EQ(clip->state(), ClipState::Ended);  // and stays there
    }
}

TEST(Clip, AMissingFileOrServerFailsWithAReason) {
    backends::GstVideoPlayer player;
    for (const std::string& address :
         {std::string(KEST_SOURCE_DIR "/no-such-clip.webm"),
          "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) + "/clips/stall.webm",
          std::string(KEST_SOURCE_DIR "/tools/devserver/demo/activities.json")}) {
        SCOPED_TRACE(address);
        auto clip = player.play(address);
        EXPECT_EQ(playOut(*clip), ClipState::Failed);
        EXPECT_FALSE(clip->error().empty());
        EXPECT_FALSE(clip->takeFrame());
    }
}

TEST(Clip, DroppedMidWayItStops) {
    backends::GstVideoPlayer player;
    auto clip = player.play(kClip);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (clip->state() == ClipState::Starting && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(clip->state(), ClipState::Playing);
    clip.reset();  // the streaming threads end here; a callback after this would be a use after free
}

}  // namespace
}  // namespace kest
