#pragma once
// Real-time frame pacing at 60 frames a second: the frame time of each frame is the real time
// since the last one, at most 0.1 s (so that a stalled machine does not make tiles jump), and
// the loop sleeps until the next frame is due, so an idle client uses little CPU.
#include <algorithm>
#include <chrono>
#include <thread>

namespace kest::engine {

class FramePacer {
public:
    using clock = std::chrono::steady_clock;

    // Seconds since the previous frame (one frame's worth for the first).
    float nextDelta() {
        auto now = clock::now();
        float dt = std::clamp(std::chrono::duration<float>(now - last_).count(), 0.f, 0.1f);
        last_ = now;
        return dt;
    }
    void sleepUntilNextFrame() {
        next_ += kFrame;
        if (next_ < clock::now()) next_ = clock::now();
        std::this_thread::sleep_until(next_);
    }

private:
    static constexpr clock::duration kFrame = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60));
    clock::time_point last_ = clock::now() - kFrame;
    clock::time_point next_ = clock::now();
};

}  // namespace kest::engine
