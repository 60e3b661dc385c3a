#pragma once
// QR codes over ZXing-cpp: reads QR codes only (other formats cost time and never occur here)
// and writes UTF-8, so texts with Chinese characters survive the round trip.
#include "platform/qr.hpp"

namespace kest::backends {

class ZxingQr : public platform::Qr {
public:
    // `rgba` is read in place, width × height pixels of 4 bytes, rows top to bottom.
    std::optional<std::string> decode(const std::uint8_t* rgba, int width, int height) override;
    // Black modules on white, scaled to `size` pixels with the writer's default quiet zone.
    // Throws std::invalid_argument when the text does not fit a QR code.
    platform::QrBitmap encode(const std::string& text, int size) override;
};

}  // namespace kest::backends
