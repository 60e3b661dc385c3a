#include "render/text_block.hpp"

#include <algorithm>
#include <cfloat>
#include <vector>

#include <imgui_internal.h>

namespace kest::render {

ImU32 toImColour(const engine::Color& c, float alphaFactor) {
    auto byte = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.f, 1.f) * 255 + 0.5f); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alphaFactor));
}

void drawTextBlock(ImDrawList& list, const ImFont& font, float pixelSize, const Box& box, std::string_view text,
                   ImU32 colour, engine::Align align) {
    if (text.empty() || pixelSize < 1) return;
    struct Line {
        const char *begin, *end;
        float width;
    };
    std::vector<Line> lines;
    const float scale = pixelSize / font.FontSize;
    const char* s = text.data();
    const char* const textEnd = s + text.size();
    while (s <= textEnd) {
        const char* paraEnd = std::find(s, textEnd, '\n');
        do {
            const char* lineEnd = paraEnd;
            if (box.w > 0 && s < paraEnd) {
                lineEnd = font.CalcWordWrapPositionA(scale, s, paraEnd, box.w);
                if (lineEnd <= s) {  // not even one character fits: take it anyway
                    unsigned int c = 0;
                    lineEnd = s + std::max(1, ImTextCharFromUtf8(&c, s, paraEnd));
                }
            }
            float width = font.CalcTextSizeA(pixelSize, FLT_MAX, 0, s, lineEnd).x;
            lines.push_back({s, lineEnd, width});
            s = lineEnd;
            while (s < paraEnd && *s == ' ') ++s;  // a wrapped line does not start with a blank
        } while (s < paraEnd);
        s = paraEnd + 1;
    }
    float y = box.y + (box.h - pixelSize * float(lines.size())) / 2;
    for (const Line& line : lines) {
        float x = box.x;
        if (align == engine::Align::Center) x += (box.w - line.width) / 2;
        else if (align == engine::Align::Right) x += box.w - line.width;
        list.AddText(&font, pixelSize, ImVec2(x, y), colour, line.begin, line.end);
        y += pixelSize;
    }
}

}  // namespace kest::render
