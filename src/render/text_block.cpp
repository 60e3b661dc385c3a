#include "render/text_block.hpp"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <limits>
#include <string>
#include <vector>

#include <imgui_internal.h>

namespace kest::render {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::size_t kRecordedBytes = 300;  // of a text, kept in the frame's record of drawn texts

// The first `bytes` of `text` or fewer, ending on a UTF-8 character boundary.
std::string_view headOf(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
    return text.substr(0, end);
}

}  // namespace

std::string_view screenCut(std::string_view text) { return headOf(text, kLongestScreenText); }

ImU32 toImColour(const engine::Color& c, float alphaFactor) {
    auto byte = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.f, 1.f) * 255 + 0.5f); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alphaFactor));
}

DrawnText drawTextBlock(ImDrawList& list, const ImFont& font, float pixelSize, const Box& box, std::string_view text,
                        ImU32 colour, engine::Align align, float grow) {
    DrawnText drawn{.drawn = {box.x, box.y, 0, 0}, .room = box, .colour = colour, .pixels = pixelSize};
    if (text.empty() || pixelSize < 1) return drawn;
    drawn.text = std::string(headOf(text, kRecordedBytes));
    // A text of any length costs no more than the screen can show: a few thousand bytes, and
    // no more lines than fit the display's height; what is left out is marked with "…".
    std::string cut;
    if (std::string_view head = screenCut(text); head.size() < text.size()) {
        cut.reserve(head.size() + kEllipsis.size());
        cut.append(head).append(kEllipsis);
        text = cut;
    }
    const float displayHeight = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplaySize.y : 0;
    struct Line {
        const char *begin, *end;
        float width;
    };
    std::vector<Line> lines;
    bool linesCut = false;
    auto layOut = [&](float pixels) {
        lines.clear();
        linesCut = false;
        const std::size_t maxLines = displayHeight > 0 ? std::max<std::size_t>(1, std::size_t(displayHeight / pixels))
                                                       : std::numeric_limits<std::size_t>::max();
        const float scale = pixels / font.FontSize;
        const char* s = text.data();
        const char* const textEnd = s + text.size();
        while (s <= textEnd && !linesCut) {
            const char* paraEnd = std::find(s, textEnd, '\n');
            do {
                if (lines.size() == maxLines) {
                    linesCut = true;
                    break;
                }
                const char* lineEnd = paraEnd;
                if (box.w > 0 && s < paraEnd) {
                    lineEnd = font.CalcWordWrapPositionA(scale, s, paraEnd, box.w);
                    if (lineEnd <= s) {  // not even one character fits: take it anyway
                        unsigned int c = 0;
                        lineEnd = s + std::max(1, ImTextCharFromUtf8(&c, s, paraEnd));
                    }
                }
                float width = font.CalcTextSizeA(pixels, FLT_MAX, 0, s, lineEnd).x;
                lines.push_back({s, lineEnd, width});
                s = lineEnd;
                while (s < paraEnd && *s == ' ') ++s;  // a wrapped line does not start with a blank
            } while (s < paraEnd);
            s = paraEnd + 1;
        }
    };
    // Grown, the text takes the largest size up to `grow` times its own at which its lines
    // still fit the box: a few tries, each shrinking by what the last one overflowed.
    const float base = pixelSize;
    pixelSize = base * std::max(1.f, grow);
    layOut(pixelSize);
    auto overflow = [&] {
        float widest = 0;
        for (const Line& line : lines) widest = std::max(widest, line.width);
        const float tall = box.h > 0 ? pixelSize * float(lines.size()) / box.h : 0;
        const float wide = box.w > 0 ? widest / box.w : 0;
        return std::max({tall, wide, linesCut ? 2.f : 0.f});
    };
    for (int tries = 0; tries < 6 && pixelSize > base && overflow() > 1.001f; ++tries) {
        pixelSize = std::max(base, pixelSize * std::clamp(1 / std::sqrt(overflow()), 0.7f, 0.97f));
        layOut(pixelSize);
    }
    drawn.pixels = pixelSize;
    auto lineX = [&](float width) {
        if (align == engine::Align::Center) return box.x + (box.w - width) / 2;
        if (align == engine::Align::Right) return box.x + box.w - width;
        return box.x;
    };
    float y = box.y + (box.h - pixelSize * float(lines.size())) / 2;
    float left = FLT_MAX, right = -FLT_MAX;
    drawn.drawn.y = y;
    drawn.drawn.h = pixelSize * float(lines.size());
    for (const Line& line : lines) {
        const float x = lineX(line.width);
        list.AddText(&font, pixelSize, ImVec2(x, y), colour, line.begin, line.end);
        left = std::min(left, x);
        right = std::max(right, x + line.width);
        drawn.missingGlyph = drawn.missingGlyph || lacksGlyph(font, {line.begin, std::size_t(line.end - line.begin)});
        y += pixelSize;
    }
    drawn.drawn.x = left;
    drawn.drawn.w = right - left;
    drawn.linesCut = linesCut;
    if (linesCut) {  // the mark follows the last line shown
        const Line& last = lines.back();
        list.AddText(&font, pixelSize, ImVec2(lineX(last.width) + last.width, y - pixelSize), colour,
                     kEllipsis.data(), kEllipsis.data() + kEllipsis.size());
    }
    return drawn;
}

}  // namespace kest::render
