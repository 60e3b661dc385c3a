#pragma once
// PNG (libpng) and JPEG (libjpeg-turbo) readers for bytes from outside.
#include <cstddef>
#include <string_view>

#include "platform/picture_decoder.hpp"

namespace kest::backends {

struct PictureLimits {
    int maxSide = 8192;
    // 16 Mpx: 64 MiB of RGBA, several phone screens' worth.
    std::size_t maxPixels = std::size_t(4096) * 4096;
};

// Tells PNG and JPEG apart by their signatures; anything else is refused. The header's
// dimensions are checked against `limits` before any pixel is decoded.
platform::DecodedPicture decodeUntrustedPicture(std::string_view bytes, const PictureLimits& limits);

// The readers behind it, for bytes already known to be of their format.
platform::DecodedPicture decodePng(std::string_view bytes, const PictureLimits& limits);
platform::DecodedPicture decodeJpeg(std::string_view bytes, const PictureLimits& limits);

// The refusal text for dimensions past the limits, or empty.
std::string checkDimensions(long long width, long long height, const PictureLimits& limits);

}  // namespace kest::backends
