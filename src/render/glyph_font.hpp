#pragma once
// The one text face of the window (Noto Sans CJK TC by default). Only the characters that
// the scene actually shows are rasterised: texts are noted every frame and the atlas is
// rebuilt, at most twice a second, when new characters turn up. Loading every CJK glyph at
// start would cost seconds and tens of megabytes.
//
// The glyphs are rasterised here, straight from the mapped file, into custom rectangles of
// ImGui's atlas: ImGui's own font loading copies the whole file (about 19 MB for the CJK
// collection) and keeps the copy, where the mapping only pulls in the pages in use.
#include <cstddef>
#include <string>
#include <string_view>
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
    // Rebuilds ImGui's font atlas when needed; true when it changed (its texture must be
    // uploaded again). `pixelScale` is drawable pixels per logical pixel.
    bool refresh(double nowSeconds, float pixelScale);
    ImFont* font() const { return font_; }
    // The monospace face (printable ASCII only), or the main font when its file is missing.
    ImFont* monospace() const { return mono_ ? mono_ : font_; }

private:
    void build(float pixelScale);
    void rasterise(ImFontAtlas& atlas, float pixels);

    void* data_ = nullptr;
    std::size_t size_ = 0;
    stbtt_fontinfo face_{};
    std::vector<bool> seen_;
    bool pending_ = true;
    float builtScale_ = 0;
    double lastBuild_ = -1e9;
    struct PendingGlyph {
        int rect, glyph;
    };
    std::vector<PendingGlyph> glyphs_;
    ImFont* font_ = nullptr;
    ImFont* mono_ = nullptr;
};

}  // namespace kest::render
