#pragma once
// What one frame drew, kept so that the next frame can tell whether it would draw the same:
// the GUI's vertices, indices and commands (textures, clip rectangles), the clear colour and
// the size. An unchanged frame need not be shown again.
#include <cstdint>
#include <vector>

#include <imgui.h>

#include "engine/math.hpp"

namespace kest::render {

class FrameRecord {
public:
    // Records `data` and tells whether it differs from the frame recorded before.
    bool changed(const ImDrawData& data, engine::Color clear);
    // The next call to `changed` answers true (a lost window surface, a new texture).
    void invalidate() { bytes_.clear(); }

private:
    std::vector<std::uint8_t> bytes_, next_;
};

}  // namespace kest::render
