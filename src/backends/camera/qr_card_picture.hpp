#pragma once
// A camera-like picture of a QR code: a 640 × 480 grey scene holding the code on a white card,
// as a camera held before a printed code would see it. kest-qr writes these as PNG files; a
// rehearsal shows them to the picture camera straight from memory.
#include <string>

#include "engine/picture.hpp"
#include "platform/qr.hpp"

namespace kest::backends {

inline constexpr int kQrSceneWidth = 640, kQrSceneHeight = 480;

// The scene with the code of `text` on a card of `cardSize` pixels (1 to 480); an empty text
// gives the scene without a code. Throws what the writer throws for a text it cannot encode.
engine::PicturePtr qrCardPicture(platform::Qr& writer, const std::string& text, int cardSize = 240);

}  // namespace kest::backends
