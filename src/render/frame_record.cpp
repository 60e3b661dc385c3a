/*
 * Flattens a frame's draw data into one run of bytes and compares it with the run kept from the
 * call before. Two buffers trade places on each call, so their memory is reused.
 */
#include "render/frame_record.hpp"

#include <cstring>

namespace kest::render {
namespace {

// resize and memcpy rather than insert: GCC 12 at -O3 takes an insert after clear() for an
// overflow (-Wstringop-overflow, a false positive).
void append(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
    // An empty ImGui buffer may have a null data pointer, which memcpy must not be given.
    if (size == 0) return;
    const std::size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}

}  // namespace

bool FrameRecord::changed(const ImDrawData& data, engine::Color clear) {
    next_.clear();
    append(next_, &clear, sizeof clear);
    append(next_, &data.DisplaySize, sizeof data.DisplaySize);
    append(next_, &data.FramebufferScale, sizeof data.FramebufferScale);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        append(next_, list.VtxBuffer.Data, std::size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        append(next_, list.IdxBuffer.Data, std::size_t(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            const ImTextureID texture = cmd.GetTexID();
            // Fields are appended one by one, so padding bytes inside the command cannot make
            // equal frames differ.
            append(next_, &cmd.ClipRect, sizeof cmd.ClipRect);
            append(next_, &texture, sizeof texture);
            append(next_, &cmd.VtxOffset, sizeof cmd.VtxOffset);
            append(next_, &cmd.IdxOffset, sizeof cmd.IdxOffset);
            append(next_, &cmd.ElemCount, sizeof cmd.ElemCount);
        }
    }
    // After invalidate() the old record is empty while the new one holds at least the colour and
    // sizes, so the lengths differ.
    const bool same = next_.size() == bytes_.size() && std::memcmp(next_.data(), bytes_.data(), next_.size()) == 0;
    bytes_.swap(next_);
    return !same;
}

}  // namespace kest::render
