#include "trigger/frame_decoder.hpp"

#include <exception>

#include "engine/log.hpp"
#include "engine/world.hpp"

namespace kest::trigger {

void FrameDecoder::open(engine::World& world) {
    world_ = &world;
    qr_ = world.services().qr;
    worker_ = world.services().frameWorker;
    poster_ = world.poster();
    if (!inbox_) inbox_ = std::make_shared<Inbox>();
}

void FrameDecoder::forget() {
    if (!inbox_) return;
    ++inbox_->generation;
    inbox_->found.clear();
}

void FrameDecoder::decode(engine::PicturePtr frame) {
    if (!frame || !qr_ || !worker_) return;
    // The job holds the frame, so a screen that lets its frame go cannot free the pixels under
    // the decoder. The hold goes with the job: a job replaced before it ran, one that found
    // nothing and a text dropped by forget() let it go as they are destroyed.
    worker_->submit([qr = qr_, frame = std::move(frame), post = poster_, inbox = std::weak_ptr<Inbox>(inbox_),
                     generation = inbox_->generation, decoding = world_->holdIo()]() mutable {
        Found found{.decoding = std::move(decoding)};
        try {
            found.text = qr->decode(frame->rgba.data(), frame->width, frame->height);
        } catch (const std::exception& e) {
            found.error = e.what();
        }
        if (!found.text && found.error.empty()) return;
        post([inbox, generation, found = std::move(found)]() mutable {
            auto in = inbox.lock();
            if (in && in->generation == generation) in->found.push_back(std::move(found));
        });
    });
}

std::optional<std::string> FrameDecoder::take() {
    if (!inbox_ || inbox_->found.empty()) return std::nullopt;
    Found found = std::move(inbox_->found.front());
    inbox_->found.pop_front();
    if (!found.error.empty()) {
        logError(found.error);
        return std::nullopt;
    }
    return std::move(found.text);
}

}  // namespace kest::trigger
