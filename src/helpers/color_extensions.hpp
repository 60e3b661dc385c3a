#pragma once
// Colour text: one to four comma-separated decimal numbers r, g, b, a. Components not given
// keep opaque black's; values are not clamped.
#include <optional>
#include <string_view>

#include "engine/math.hpp"

namespace kest::helpers {

struct ColorExtensions {
    // No colour when a part is not a number (an empty part counts as one) or there are more
    // than four parts.
    static std::optional<engine::Color> ParseColor(std::string_view text);
};

}  // namespace kest::helpers
