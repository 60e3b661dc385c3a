#pragma once
// Decoded pictures (RGBA, 8 bits a channel, rows top to bottom).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kest::engine {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
using PicturePtr = std::shared_ptr<const Picture>;

// PNG, JPEG and the other formats stb_image reads; null when the bytes are no picture.
PicturePtr decodePicture(std::string_view bytes);

}  // namespace kest::engine
