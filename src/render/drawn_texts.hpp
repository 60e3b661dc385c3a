#pragma once
// Where the last frame drew each text, in what colour and at what size, and whether any of
// its characters came out as the font's replacement mark. Written beside a screenshot, it
// lets a test measure every text's contrast, size and room from the picture itself.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <imgui.h>

#include "render/hit_map.hpp"

namespace kest::render {

struct DrawnText {
    Box drawn;          // the lines as laid out (logical pixels)
    Box room;           // the element's box; width 0 for a text that does not wrap
    ImU32 colour = 0;   // the ink, alpha included
    float pixels = 0;   // line height
    bool linesCut = false;     // more lines than fit the view: the rest was left out
    bool missingGlyph = false;  // a character was drawn as the replacement mark
    std::string text;
};

class DrawnTexts {
public:
    void clear() { texts_.clear(); }
    void add(DrawnText text) {
        if (!text.text.empty()) texts_.push_back(std::move(text));
    }
    const std::vector<DrawnText>& texts() const { return texts_; }
    // Logs, once per text, those drawn with the replacement mark.
    void reportMissingGlyphs();
    // One line per text, tab-separated: x y w h (drawn, in the screenshot's pixels), room x y
    // w h, r g b a, pixels, lines cut (0/1), missing glyph (0/1), the text (tabs and line breaks
    // as blanks). False, with a log line, when the file cannot be written.
    bool write(const std::string& path, float pixelScale) const;

private:
    std::vector<DrawnText> texts_;
    std::unordered_set<std::string> reported_;
};

// True when `utf8` holds a character the font would draw as its replacement mark.
bool lacksGlyph(const ImFont& font, std::string_view utf8);

}  // namespace kest::render
