#pragma once
// The one text face of the window (Noto Sans CJK TC by default). Only the characters that
// the scene actually shows are rasterised: texts are noted before each frame is painted and
// the atlas is rebuilt in that same frame when new characters turn up, so a text is drawn
// complete the first time it shows. Loading every CJK glyph at start would cost seconds and
// tens of megabytes.
//
// The glyphs are rasterised here, straight from the mapped file, into custom rectangles of
// ImGui's atlas: ImGui's own font loading copies the whole file (about 19 MB for the CJK
// collection) and keeps the copy, where the mapping only pulls in the pages in use. Each
// glyph is rasterised once per pixel scale and kept, so a rebuild for one new character only
// packs and copies the ones known already.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <imgui.h>
#include <stb_truetype.h>

namespace kest::render {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// Latin letters and digits of one width, for fields marked monospace.
inline constexpr const char* kMonospaceFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class GlyphFont {
public:
    // Maps the font file; a file that cannot be read leaves ImGui's own (Latin only) font.
    explicit GlyphFont(const std::string& path);
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    bool hasFace() const { return data_ != nullptr; }
    void note(std::string_view utf8);
    // Rebuilds ImGui's font atlas when characters were noted since the last build or the
    // scale changed; true when it changed (its texture must be uploaded again). `pixelScale`
    // is drawable pixels per logical pixel.
    bool refresh(float pixelScale);
    ImFont* font() const { return font_; }
    // The monospace face (printable ASCII only), or the main font when its file is missing.
    ImFont* monospace() const { return mono_ ? mono_ : font_; }

private:
    // One character's glyph at the built scale: its metrics and its coverage bitmap.
    struct Glyph {
        int width = 1, height = 1;  // blank glyphs (spaces) still take a pixel, as the atlas wants a size
        float advance = 0, offsetX = 0, offsetY = 0;
        std::vector<unsigned char> alpha;  // empty for a blank glyph
    };
    void build(float pixelScale);
    void rasterise(ImFontAtlas& atlas, float pixels);
    const Glyph* glyphOf(char32_t c, float scale, float baseline);

    void* data_ = nullptr;
    std::size_t size_ = 0;
    stbtt_fontinfo face_{};
    std::vector<bool> seen_;
    bool pending_ = true;
    float builtScale_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;  // rasterised at builtScale_; null glyphs are ones the face lacks
    std::vector<bool> lacking_;                   // characters the face has no glyph for
    ImFont* font_ = nullptr;
    ImFont* mono_ = nullptr;
};

}  // namespace kest::render
