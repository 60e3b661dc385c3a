#pragma once
// Pauses between re-sent requests: doubling from `first` up to `cap` seconds, each pause
// jittered to between half and all of its length so that many clients do not retry in step.
#include <algorithm>
#include <cmath>

namespace kest::net {

class Backoff {
public:
    explicit Backoff(double first = 0.5, double cap = 30) : first_(first), cap_(cap) {}
    // `unitRandom` in [0, 1).
    double next(double unitRandom) {
        double full = std::min(cap_, first_ * std::pow(2.0, attempts_));
        if (full < cap_) ++attempts_;
        return full * (0.5 + 0.5 * std::clamp(unitRandom, 0.0, 1.0));
    }

private:
    double first_, cap_;
    int attempts_ = 0;
};

}  // namespace kest::net
