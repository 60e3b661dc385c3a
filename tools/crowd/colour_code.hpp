#pragma once
// The conductor's colours carry their number: red, green and blue are its three bytes, so a
// phone's colour names the publication it came from (0 is black, the colour before the show).
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/math.hpp"

namespace kest::crowd {

inline std::string colourText(int number) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%.6f,%.6f", (number & 0xFF) / 255.0, ((number >> 8) & 0xFF) / 255.0,
                  ((number >> 16) & 0xFF) / 255.0);
    return text;
}

inline int colourNumber(const engine::Color& c) {
    auto byte = [](float v) { return int(std::lround(v * 255)); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16;
}

}  // namespace kest::crowd
