#pragma once
// Finding a known flat picture (a poster, a sign) in camera frames. Learning the target and
// looking for it are slow (milliseconds), so callers run them off the frame thread.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kest::platform {

// RGBA pixels, 8 bits a channel, rows top to bottom; not owned.
struct PixelView {
    const std::uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
};

// Where the target's corners lie in a frame, in frame pixels: its top left, top right, bottom
// right and bottom left, in that order.
struct TargetCorners {
    std::array<float, 2> points[4];
};

// One learnt target. Not thread-safe: one thread at a time calls find().
class TargetMatcher {
public:
    virtual ~TargetMatcher() = default;
    virtual std::optional<TargetCorners> find(PixelView frame) = 0;
};

class ImageMatching {
public:
    virtual ~ImageMatching() = default;
    // Learns `target`; null with the reason in `error` when it has too little texture to be
    // found again. Any thread.
    virtual std::unique_ptr<TargetMatcher> learn(PixelView target, std::string& error) = 0;
    // Starts in the background what the first learn() needs (loading the matching's
    // libraries), so that it is ready by then. Any thread.
    virtual void prepare() {}
    // Whether learn() fails for every target because the matching itself is missing here;
    // known once a learn() has answered. Any thread.
    virtual bool missing() const { return false; }
};

}  // namespace kest::platform
