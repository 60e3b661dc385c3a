#include "helpers/color_extensions.hpp"

#include <cctype>
#include <charconv>

namespace kest::helpers {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A decimal number with optional sign, fraction and exponent, blanks allowed around it.
std::optional<float> readNumber(std::string_view part) {
    while (!part.empty() && isBlank(part.front())) part.remove_prefix(1);
    while (!part.empty() && isBlank(part.back())) part.remove_suffix(1);
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    // Digits or a point must follow the sign: words such as "nan" and "inf" are no numbers.
    std::string_view digits = !part.empty() && part.front() == '-' ? part.substr(1) : part;
    if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.')) return std::nullopt;
    float value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<engine::Color> ColorExtensions::ParseColor(std::string_view text) {
    float components[4] = {0, 0, 0, 1};
    std::size_t index = 0;
    for (;;) {
        std::size_t comma = text.find(',');
        if (index == 4) return std::nullopt;
        auto number = readNumber(text.substr(0, comma));
        if (!number) return std::nullopt;
        components[index++] = *number;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return engine::Color{components[0], components[1], components[2], components[3]};
}

}  // namespace kest::helpers
