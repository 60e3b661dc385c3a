#pragma once
// The virtual clock of headless runs. Every frame is 1/60 s of the world's time, whatever real
// time it took, and the world's wall clock (World::now) follows that time from the real moment
// the clock was made. How fast that time runs:
//  - while outside work is pending (World::ioPending: a request in flight, a decode, a page
//    loading, a broker listened to, an answer not yet drained), frames follow real time at 60
//    a second, so an answer comes at its real moment against the timers that wait with it;
//  - with nothing pending, frames run back to back, and when only timers wait
//    (World::quietUntil), time skips to the first of them, which fires at its due moment;
//  - with nothing waiting at all, the clock waits a real frame, so that outside work that took
//    no hold can still arrive.
// What a run does and logs is the same as on the real clock; only the real time differs.
#include <atomic>
#include <chrono>
#include <memory>

#include "engine/frame_pacer.hpp"
#include "engine/world.hpp"

namespace kest::engine {

enum class ClockKind { Real, Virtual };

// The world time a virtual clock has reached, readable on any thread, as an instant of the
// steady clock from its making: what the written log folds and caps its seconds by
// (LogFoldOptions::now), so that a fast run writes the lines a real one would.
class VirtualSeconds {
public:
    std::chrono::steady_clock::time_point now() const {
        return start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds_.load()));
    }
    void set(double seconds) { seconds_.store(seconds); }

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<double> seconds_{0};
};

class VirtualClock {
public:
    static constexpr float kFrame = 1.f / 60;

    struct Options {
        std::shared_ptr<VirtualSeconds> publish;  // when given, set to the world time every frame
    };
    explicit VirtualClock(World& world, Options options = {});
    // One frame: skips a quiet stretch when nothing is pending, steps the world, then waits for
    // the next real frame when outside work is pending.
    void frame();
    // Seconds of world time skipped without frames, for a run's figures.
    double skippedSeconds() const { return skipped_; }

private:
    World& world_;
    Options options_;
    FramePacer pacer_;
    double skipped_ = 0;
};

}  // namespace kest::engine
