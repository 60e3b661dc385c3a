/*
 * Picks a reader by the leading bytes and holds the size check that the readers share.
 */
#include "backends/picture/untrusted_picture.hpp"

#include <string>

namespace kest::backends {

std::string checkDimensions(long long width, long long height, const PictureLimits& limits) {
    if (width <= 0 || height <= 0) return "the picture has no pixels";
    // Both limits are needed: by default 8192x4096 passes on its sides but has 33554432 pixels,
    // twice the maximum, while 8192x2048 just fits.
    if (width > limits.maxSide || height > limits.maxSide ||
        static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > limits.maxPixels) {
        return "the picture is too large: " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
    }
    return {};
}

platform::DecodedPicture decodeUntrustedPicture(std::string_view bytes, const PictureLimits& limits) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return decodePng(bytes, limits);
    if (bytes.starts_with("\xFF\xD8\xFF")) return decodeJpeg(bytes, limits);
    platform::DecodedPicture refused;
    refused.error = "not a PNG or JPEG picture";
    return refused;
}

}  // namespace kest::backends
