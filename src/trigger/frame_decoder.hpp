#pragma once
// Reads QR codes in camera frames on the frame worker (platform/frame_worker.hpp), so that the
// frame thread never waits on a decode, and hands each text found back through the world's
// hand-over queue, in the order of the frames. Each decode under way holds the world's gauge
// of outside work (World::holdIo) until its text was taken or it ended without one: decodes
// come in real time, so the virtual clock must not leap past them.
//
//   decoder.open(world);                    // with the screen's camera
//   if (newFrame) decoder.decode(frame);    // each new frame once
//   if (auto text = decoder.take()) ...     // a text of an earlier frame, one a call
//   decoder.forget();                       // when the screen stops scanning
//
// Frame loop only. Copyable before open().
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/handover.hpp"
#include "engine/pending_io.hpp"
#include "engine/picture.hpp"
#include "platform/frame_worker.hpp"
#include "platform/qr.hpp"

namespace kest::engine {
class World;
}

namespace kest::trigger {

class FrameDecoder {
public:
    // Takes the world's QR reader and frame worker. Without either, decode() does nothing.
    void open(engine::World& world);
    // Gives `frame` to the worker; one that still waits for the worker is replaced by it. The
    // frame must not be written afterwards: the worker reads it.
    void decode(engine::PicturePtr frame);
    // The text found in an earlier frame, one a call, in the order of the frames. A decoder's
    // error takes its turn too: it is logged as a warning and nothing is returned.
    std::optional<std::string> take();
    // Decodes under way are forgotten: their texts never come out of take() (each still holds
    // the gauge until it ends).
    void forget();

private:
    // What the worker found, waiting to be taken; frame thread only.
    struct Found {
        std::optional<std::string> text;
        std::string error;        // of the decoder
        engine::IoHold decoding;  // let go once taken
    };
    struct Inbox {
        std::uint64_t generation = 0;  // grows at each forget(): older decodes are dropped
        std::deque<Found> found;
    };

    engine::World* world_ = nullptr;
    platform::Qr* qr_ = nullptr;
    platform::FrameWorker* worker_ = nullptr;
    engine::Poster poster_;
    std::shared_ptr<Inbox> inbox_;
};

}  // namespace kest::trigger
