/*
 * Hands the bytes to the world's picture decoder and passes on its answer as either an error or a
 * picture.
 */
#include "engine/picture_decoding.hpp"

#include "platform/picture_decoder.hpp"

namespace kest::engine {
namespace {

DecodeResult resultOf(platform::DecodedPicture decoded) {
    // An error wins: whatever pixels came with it are dropped.
    if (!decoded.error.empty()) return {.error = std::move(decoded.error)};
    auto picture = std::make_shared<Picture>();
    picture->width = decoded.width;
    picture->height = decoded.height;
    picture->rgba = std::move(decoded.rgba);
    return {.picture = std::move(picture)};
}

}  // namespace

void PictureDecoding::operator()(World& world, Done<DecodeResult> done) {
    platform::PictureDecoder* decoder = world.services().pictureDecoder;
    if (!decoder) {
        done({.error = "no picture decoder"});
        return;
    }
    // The bytes are moved out, so each PictureDecoding serves one call.
    decoder->decode(std::move(bytes), [done = std::move(done)](platform::DecodedPicture decoded) {
        done(resultOf(std::move(decoded)));
    });
}

}  // namespace kest::engine
