#pragma once
// Playing a clip full-screen with its sound. The clip plays in the background; the frame loop
// polls it for its newest picture and for its end.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kest::platform {

struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 8 bits a channel, rows top to bottom
};

enum class ClipState { Starting, Playing, Ended, Failed };

// Frame loop only. Destroying it stops the clip and its sound.
class VideoClip {
public:
    virtual ~VideoClip() = default;
    // Reads what happened since the last call; a clip never leaves Ended or Failed.
    virtual ClipState state() = 0;
    // Why the clip failed, for the log; empty otherwise.
    virtual std::string error() const = 0;
    // The newest picture since the last call, if any.
    virtual std::optional<VideoFrame> takeFrame() = 0;
};

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    // Starts playing `address` (an http:// or https:// address, or a file's path). Never null: a
    // clip that cannot be played reports Failed.
    virtual std::unique_ptr<VideoClip> play(const std::string& address) = 0;
};

}  // namespace kest::platform
