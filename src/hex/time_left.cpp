/*
 * Splits a number of seconds into clock parts and prints them: 3725.4 gives 1, 2 and 5.4, then
 * "01:02:05".
 */
#include "hex/time_left.hpp"

#include <cmath>
#include <cstdio>

namespace kest::hex {

TimeLeft timeLeftOf(double left) {
    const float leftF = static_cast<float>(left);
    TimeLeft t;
    t.hours = std::floor(leftF / 3600);
    t.minutes = std::floor(static_cast<float>(std::fmod(left, 3600.0)) / 60);
    t.seconds = std::fmod(std::fmod(leftF, 3600.f), 60.f);
    if (t.seconds > 59) t.seconds = 59;  // 59.7 s shows as 59, not 60
    return t;
}

// Rounding cannot print 60 seconds for a TimeLeft from timeLeftOf, because its seconds are capped
// at 59.
std::string clockText(const TimeLeft& left) {
    char text[64];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", std::lround(left.hours), std::lround(left.minutes),
                  std::lround(left.seconds));
    return text;
}

}  // namespace kest::hex
