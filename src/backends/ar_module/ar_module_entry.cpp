// The AR module's entry: OpenCV's matching and GStreamer's player, made on first use.
#include "backends/ar/ar_module.hpp"
#include "backends/gstreamer/gst_video_player.hpp"
#include "backends/opencv/orb_matching.hpp"

namespace kest::backends::ar {
namespace {

class OpenCvGstModule final : public Module {
public:
    platform::ImageMatching& matching() override { return matching_; }
    platform::VideoPlayer& player() override { return player_; }

private:
    OrbMatching matching_;
    GstVideoPlayer player_;
};

}  // namespace
}  // namespace kest::backends::ar

// OpenCV and GStreamer are not made to be unloaded, so the module lives until the process ends.
extern "C" __attribute__((visibility("default"))) kest::backends::ar::Module* kest_ar_module() {
    static auto* module = new kest::backends::ar::OpenCvGstModule;
    return module;
}
