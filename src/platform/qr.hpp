#pragma once
// QR code reading over RGBA pixels and writing to a square RGBA bitmap.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kest::platform {

struct QrBitmap {
    int size = 0;                      // width and height in pixels
    std::vector<std::uint8_t> rgba;
};

class Qr {
public:
    virtual ~Qr() = default;
    virtual std::optional<std::string> decode(const std::uint8_t* rgba, int width, int height) = 0;
    virtual QrBitmap encode(const std::string& text, int size) = 0;
};

}  // namespace kest::platform
