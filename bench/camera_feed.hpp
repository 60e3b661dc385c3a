#pragma once
// What the camera benchmarks share: a camera that is always on and lists one back camera, each
// benchmark's own kind of it making its frames its own way, and the fake services with such a
// camera in front of the real frame worker.
#include <string>
#include <vector>

#include "engine/services.hpp"
#include "platform/camera.hpp"
#include "platform/frame_worker.hpp"

namespace kest::bench {

struct BackCamera : platform::Camera {
    std::vector<platform::CameraDevice> devices() override { return {{"back", false}}; }
    bool start(const std::string&, int, int) override { return true; }
    void stop() override {}
    bool isPlaying() const override { return true; }
};

// `services` with `camera` and `worker` in place of their fakes. The worker must outlive the
// world, and what its jobs use (the reader, the matcher) the worker.
inline engine::Services withCamera(engine::Services services, platform::Camera& camera, platform::FrameWorker& worker) {
    services.camera = &camera;
    services.frameWorker = &worker;
    return services;
}

}  // namespace kest::bench
