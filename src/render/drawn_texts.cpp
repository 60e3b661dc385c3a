/*
 * Finds characters that a font cannot draw, logs the affected texts and writes the recorded texts
 * out as tab-separated rows. Painters add texts during a frame, and the two DrawnTexts methods
 * then read that list without changing it. The set of reported texts outlives clear(), so a text
 * is logged once and not in each frame.
 */
#include "render/drawn_texts.hpp"

#include <fstream>

#include <imgui_internal.h>

#include "engine/log.hpp"

namespace kest::render {
namespace {

constexpr std::size_t kMostReported = 200;  // distinct texts logged; a flood of them says no more

}  // namespace

bool lacksGlyph(const ImFont& font, std::string_view utf8) {
    for (const char *s = utf8.data(), *end = s + utf8.size(); s < end;) {
        unsigned int c = 0;
        const int used = ImTextCharFromUtf8(&c, s, end);
        // A step of zero bytes would never reach the end, so decoding stops here.
        if (used <= 0) break;
        s += used;
        if (c < 0x20) continue;  // line breaks and controls are not drawn
        // Characters past 16 bits arrive as U+FFFD: ImGui keeps 16-bit characters only.
        if (c == IM_UNICODE_CODEPOINT_INVALID || !font.FindGlyphNoFallback(ImWchar(c))) return true;
    }
    return false;
}

void DrawnTexts::reportMissingGlyphs() {
    for (const DrawnText& t : texts_) {
        // The insert comes last, so only texts with a missing glyph, and only below the cap, enter
        // the set.
        if (!t.missingGlyph || reported_.size() >= kMostReported || !reported_.insert(t.text).second) continue;
        logError("window: text drawn with the replacement mark for a character the font lacks: " + t.text.substr(0, 200));
    }
}

bool DrawnTexts::write(const std::string& path, float pixelScale) const {
    std::ofstream out(path, std::ios::trunc);
    auto box = [&](const Box& b) {
        out << b.x * pixelScale << '\t' << b.y * pixelScale << '\t' << b.w * pixelScale << '\t' << b.h * pixelScale << '\t';
    };
    for (const DrawnText& t : texts_) {
        box(t.drawn);
        box(t.room);
        const ImVec4 c = ImGui::ColorConvertU32ToFloat4(t.colour);
        // Adding 0.5 rounds to the nearest step, as a plain cast would turn 127.99 into 127.
        out << int(c.x * 255 + 0.5f) << '\t' << int(c.y * 255 + 0.5f) << '\t' << int(c.z * 255 + 0.5f) << '\t'
            << int(c.w * 255 + 0.5f) << '\t' << t.pixels * pixelScale << '\t' << t.linesCut << '\t' << t.missingGlyph << '\t';
        for (char ch : t.text.substr(0, 300)) out << (ch == '\t' || ch == '\n' || ch == '\r' ? ' ' : ch);
        out << '\n';
    }
    // Closing flushes the buffer first, so the check below also catches a failed open or a late
    // write error.
    out.close();
    if (!out) {
        logError("window: cannot write the text record " + path + "; the screenshot stands without it");
        return false;
    }
    return true;
}

}  // namespace kest::render
