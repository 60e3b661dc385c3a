#pragma once
// co_await decodeDownloaded(bytes): decodes a picture from outside with the world's picture
// decoder, off the frame thread, and resumes the task in the frame loop with the result. A
// task that ends meanwhile leaves nothing behind; the late result is dropped.
#include <string>

#include "engine/callback.hpp"
#include "engine/picture.hpp"

namespace kest::engine {

struct DecodeResult {
    PicturePtr picture;  // null when the bytes were refused
    std::string error;   // why they were
};

// One picture through the world's picture decoder.
struct PictureDecoding {
    std::string bytes;
    void operator()(World& world, Done<DecodeResult> done);
};

inline CallbackAwaiter<DecodeResult, PictureDecoding> decodeDownloaded(std::string bytes) {
    return callback<DecodeResult>(PictureDecoding{std::move(bytes)});
}

}  // namespace kest::engine
