#include "engine/picture_decoding.hpp"

#include "platform/picture_decoder.hpp"

namespace kest::engine {

// Touched on the frame thread only: the decoder's answer is handed over before it reads it.
struct PictureDecodeAwaiter::Link {
    PictureDecodeAwaiter* waiting = nullptr;
};

namespace {

void complete(const std::shared_ptr<PictureDecodeAwaiter::Link>& link, platform::DecodedPicture decoded,
              DecodeResult& into, PictureDecodeAwaiter& awaiter) {
    if (decoded.error.empty()) {
        auto picture = std::make_shared<Picture>();
        picture->width = decoded.width;
        picture->height = decoded.height;
        picture->rgba = std::move(decoded.rgba);
        into.picture = std::move(picture);
    } else {
        into.error = std::move(decoded.error);
    }
    link->waiting = nullptr;
    resumeWaiting(awaiter);
}

}  // namespace

void PictureDecodeAwaiter::waitIn(World& world) {
    link_ = std::make_shared<Link>();
    link_->waiting = this;
    auto handOver = [post = world.poster(), link = link_](platform::DecodedPicture decoded) {
        post([link, decoded = std::move(decoded)]() mutable {
            if (PictureDecodeAwaiter* a = link->waiting) complete(link, std::move(decoded), a->result_, *a);
        });
    };
    platform::PictureDecoder* decoder = world.services().pictureDecoder;
    if (!decoder) {
        platform::DecodedPicture none;
        none.error = "no picture decoder";
        handOver(std::move(none));
        return;
    }
    decoder->decode(std::move(bytes_), handOver);
}

PictureDecodeAwaiter::~PictureDecodeAwaiter() {
    if (link_) link_->waiting = nullptr;
}

}  // namespace kest::engine
