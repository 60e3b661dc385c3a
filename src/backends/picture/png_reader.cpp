#include <png.h>

#include <cstring>

#include "backends/picture/untrusted_picture.hpp"

namespace kest::backends {

// libpng's simplified reader: it handles every bit depth, palette and transparency form, and
// reports errors by return value rather than a jump through our frames.
platform::DecodedPicture decodePng(std::string_view bytes, const PictureLimits& limits) {
    platform::DecodedPicture out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        out.error = std::string("unreadable PNG: ") + image.message;
        return out;
    }
    out.error = checkDimensions(image.width, image.height, limits);
    if (!out.error.empty()) {
        png_image_free(&image);
        return out;
    }
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        out.error = std::string("unreadable PNG: ") + image.message;
        out.rgba = {};
        return out;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

}  // namespace kest::backends
