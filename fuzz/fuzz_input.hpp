#pragma once
// Helpers for the fuzz targets: the input as text, split into pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kest::fuzz {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The pieces of `text` between `separator` bytes (0xFE never occurs in UTF-8).
inline std::vector<std::string> piecesOf(std::string_view text, char separator = '\xFE') {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator) pieces.emplace_back();
        else pieces.back() += c;
    }
    return pieces;
}

}  // namespace kest::fuzz
