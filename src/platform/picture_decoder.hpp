#pragma once
// Decoding of pictures that come from outside (downloads). The bytes are untrusted: a decoder
// reads the dimensions from the header first and refuses a picture past its limits before it
// decodes a pixel. The work happens off the frame thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kest::platform {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 8 bits a channel, rows top to bottom
    std::string error;               // empty when the picture was decoded
};

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // `done` is called exactly once, on any thread; a decoder being destroyed drops the jobs
    // it has not started without calling theirs.
    virtual void decode(std::string bytes, std::function<void(DecodedPicture)> done) = 0;
};

}  // namespace kest::platform
