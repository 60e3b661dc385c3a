#include "backends/zxing/zxing_qr.hpp"

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <stdexcept>
#include <string>

namespace kest::backends {

std::optional<std::string> ZxingQr::decode(const std::uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) return std::nullopt;
    // The fourth byte is alpha, which the reader skips as it would padding.
    ZXing::ImageView image(rgba, width, height, ZXing::ImageFormat::RGBX);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    ZXing::Result result = ZXing::ReadBarcode(image, hints);
    if (!result.isValid()) return std::nullopt;
    return result.text();
}

platform::QrBitmap ZxingQr::encode(const std::string& text, int size) {
    if (size <= 0) throw std::invalid_argument("a QR bitmap needs a size above 0");
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    ZXing::BitMatrix modules = writer.encode(text, size, size);
    platform::QrBitmap out;
    out.size = size;
    out.rgba.assign(std::size_t(size) * std::size_t(size) * 4, 255);
    // A code with more modules than pixels comes back larger than asked; cropping it would
    // make it unreadable.
    if (modules.width() > size || modules.height() > size)
        throw std::invalid_argument("a QR code of " + std::to_string(text.size()) + " bytes needs " +
                                    std::to_string(modules.width()) + " pixels, more than " + std::to_string(size));
    // The writer scales by whole modules and may return a smaller matrix: centre it on white.
    const int offsetX = (size - modules.width()) / 2, offsetY = (size - modules.height()) / 2;
    for (int y = 0; y < modules.height(); ++y)
        for (int x = 0; x < modules.width(); ++x) {
            if (!modules.get(x, y)) continue;
            std::uint8_t* p = &out.rgba[(std::size_t(y + offsetY) * size + std::size_t(x + offsetX)) * 4];
            p[0] = p[1] = p[2] = 0;
        }
    return out;
}

}  // namespace kest::backends
