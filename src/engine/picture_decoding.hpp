#pragma once
// co_await decodeDownloaded(bytes): decodes a picture from outside with the world's picture
// decoder, off the frame thread, and resumes the task in the frame loop with the result. A
// task that ends meanwhile leaves nothing behind; the late result is dropped.
#include <memory>
#include <string>

#include "engine/awaitables.hpp"
#include "engine/picture.hpp"

namespace kest::engine {

struct DecodeResult {
    PicturePtr picture;  // null when the bytes were refused
    std::string error;   // why they were
};

class PictureDecodeAwaiter : public WorldAwaiter {
public:
    explicit PictureDecodeAwaiter(std::string bytes) : bytes_(std::move(bytes)) {}
    ~PictureDecodeAwaiter() override;
    DecodeResult await_resume() { return std::move(result_); }

    struct Link;  // what the decoder's answer finds its way back by

private:
    void waitIn(World& world) override;  // hands the bytes to the decoder
    std::string bytes_;
    DecodeResult result_;
    std::shared_ptr<Link> link_;
};

inline PictureDecodeAwaiter decodeDownloaded(std::string bytes) { return PictureDecodeAwaiter(std::move(bytes)); }

}  // namespace kest::engine
