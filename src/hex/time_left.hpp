#pragma once
// The time left until a mission opens, as its countdowns show it: on the mission panel and on
// its tile of the board.
#include <string>

namespace kest::hex {

struct TimeLeft {
    float hours = 0, minutes = 0, seconds = 0;
};

// Whole hours and minutes of `seconds`; the seconds keep their fraction, but 59.7 s shows as 59.
TimeLeft timeLeftOf(double seconds);

// "{0:00}:{1:00}:{2:00}": each value rounded half away from zero, at least two digits.
std::string clockText(const TimeLeft& left);

}  // namespace kest::hex
