#pragma once
// Decodes at once, on the caller's thread, with the decoder of shipped pictures; the world
// still hands the result over in its next frame, as it does a real decoder's.
#include "engine/picture.hpp"
#include "platform/picture_decoder.hpp"

namespace kest::testing {

class FakePictureDecoder : public platform::PictureDecoder {
public:
    void decode(std::string bytes, std::function<void(platform::DecodedPicture)> done) override {
        ++decoded;
        platform::DecodedPicture out;
        if (auto picture = engine::decodePicture(bytes)) {
            out.width = picture->width;
            out.height = picture->height;
            out.rgba = picture->rgba;
        } else {
            out.error = "not a picture";
        }
        done(std::move(out));
    }
    int decoded = 0;
};

}  // namespace kest::testing
