#pragma once
// A 60 Hz frame loop for the benches: runs one frame's work, sleeps to the next frame's time
// and keeps the longest work and the longest time from one frame's start to the next.
#include <algorithm>
#include <chrono>
#include <thread>

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    template <class Work>
    void frame(Work&& work) {
        const auto start = Clock::now();
        if (last_ != Clock::time_point()) longestGapMs_ = std::max(longestGapMs_, ms(start - last_));
        last_ = start;
        work();
        longestWorkMs_ = std::max(longestWorkMs_, ms(Clock::now() - start));
        ++frames_;
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    }
    double longestWorkMs() const { return longestWorkMs_; }
    double longestGapMs() const { return longestGapMs_; }
    int frames() const { return frames_; }

private:
    static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
    Clock::time_point last_{};
    double longestWorkMs_ = 0, longestGapMs_ = 0;
    int frames_ = 0;
};
