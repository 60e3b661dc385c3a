/*
 * Paints a grey scene in memory and, when there is a text, copies its encoded QR bitmap into the
 * middle, pixel for pixel.
 */
#include "backends/camera/qr_card_picture.hpp"

#include <memory>

namespace kest::backends {

engine::PicturePtr qrCardPicture(platform::Qr& writer, const std::string& text, int cardSize) {
    auto scene = std::make_shared<engine::Picture>();
    scene->width = kQrSceneWidth;
    scene->height = kQrSceneHeight;
    scene->rgba.assign(std::size_t(kQrSceneWidth) * kQrSceneHeight * 4, 255);
    for (int y = 0; y < kQrSceneHeight; ++y)  // a soft vertical shade, so the frame is not flat
        for (int x = 0; x < kQrSceneWidth; ++x) {
            std::uint8_t* p = &scene->rgba[(std::size_t(y) * kQrSceneWidth + x) * 4];
            // The grey runs from 110 in the top row to 149 in the bottom one (40 * 479 / 480 =
            // 39); alpha keeps the 255 of the fill.
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(110 + 40 * y / kQrSceneHeight);
        }
    if (text.empty()) return scene;
    platform::QrBitmap code = writer.encode(text, cardSize);
    // A code of 240 pixels starts at x0 = 200, y0 = 120.
    const int x0 = (kQrSceneWidth - code.size) / 2, y0 = (kQrSceneHeight - code.size) / 2;
    for (int y = 0; y < code.size; ++y)
        for (int x = 0; x < code.size; ++x)
            for (int c = 0; c < 4; ++c)
                scene->rgba[(std::size_t(y + y0) * kQrSceneWidth + x + x0) * 4 + c] =
                    code.rgba[(std::size_t(y) * code.size + x) * 4 + c];
    return scene;
}

}  // namespace kest::backends
