#include "render/glyph_font.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui_internal.h>

#include "engine/log.hpp"
#include "render/text_block.hpp"

namespace kest::render {
namespace {

constexpr float kBakePixels = 36;        // logical size the atlas is drawn at; texts scale from it
constexpr char32_t kLastCodepoint = 0xFFFF;  // ImGui keeps 16-bit characters

// The face of a collection whose family ends in " TC" (Traditional Chinese), else the first.
int traditionalChineseFace(const unsigned char* data) {
    int faces = stbtt_GetNumberOfFonts(data);
    for (int i = 0; i < faces; ++i) {
        stbtt_fontinfo info;
        if (!stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, i))) continue;
        int length = 0;
        const char* name = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MICROSOFT,
                                                   STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, 1);
        // UTF-16 big endian: the last two characters are at the end of the byte string.
        if (name && length >= 6 && name[length - 5] == ' ' && name[length - 3] == 'T' && name[length - 1] == 'C') return i;
    }
    return 0;
}

}  // namespace

GlyphFont::GlyphFont(const std::string& path) : seen_(kLastCodepoint + 1, false), lacking_(kLastCodepoint + 1, false) {
    for (char32_t c = 0x20; c < 0x7F; ++c) seen_[c] = true;
    seen_[0xFFFD] = true;  // the fallback for characters the face lacks
    seen_[0x2026] = true;  // the mark of a text cut for the screen
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
        // Mapped, not read: only the pages of the glyphs in use become resident.
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            data_ = p;
            size_ = static_cast<std::size_t>(st.st_size);
            auto* bytes = static_cast<const unsigned char*>(data_);
            if (!stbtt_InitFont(&face_, bytes, stbtt_GetFontOffsetForIndex(bytes, traditionalChineseFace(bytes)))) {
                ::munmap(data_, size_);
                data_ = nullptr;
            }
        }
    }
    if (fd >= 0) ::close(fd);
    if (!data_) logError("window: cannot read the font " + path + "; Chinese text will not show");
}

GlyphFont::~GlyphFont() {
    if (data_) ::munmap(data_, size_);
}

void GlyphFont::note(std::string_view utf8) {
    utf8 = screenCut(utf8);  // no more of a text is drawn
    const char* s = utf8.data();
    const char* end = s + utf8.size();
    while (s < end) {
        unsigned int c = 0;
        int used = ImTextCharFromUtf8(&c, s, end);
        if (used <= 0) break;
        s += used;
        if (c <= kLastCodepoint && !seen_[c]) {
            seen_[c] = true;
            pending_ = true;
        }
    }
}

bool GlyphFont::refresh(float pixelScale) {
    if (pixelScale == builtScale_ && !pending_) return false;
    build(pixelScale);
    return true;
}

void GlyphFont::build(float pixelScale) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    pending_ = false;
    if (pixelScale != builtScale_) glyphs_.clear();  // rasterised for another size
    builtScale_ = pixelScale;
    ImFontConfig config;
    config.SizePixels = kBakePixels * pixelScale;
    // ImGui's embedded font gives the ImFont its size; with the face, all its glyphs are ours.
    static const ImWchar kSpaceOnly[] = {0x20, 0x20, 0};
    if (data_) config.GlyphRanges = kSpaceOnly;
    font_ = atlas.AddFontDefault(&config);
    mono_ = nullptr;
    if (::access(kMonospaceFontPath, R_OK) == 0) {
        ImFontConfig monoConfig;
        monoConfig.SizePixels = config.SizePixels;
        static const ImWchar kAscii[] = {0x20, 0x7E, 0};
        mono_ = atlas.AddFontFromFileTTF(kMonospaceFontPath, config.SizePixels, &monoConfig, kAscii);
    }
    if (data_) rasterise(atlas, config.SizePixels);
    else atlas.Build();
    font_->Scale = 1 / pixelScale;  // widgets and texts are sized in logical pixels
    if (mono_) mono_->Scale = 1 / pixelScale;
}

const GlyphFont::Glyph* GlyphFont::glyphOf(char32_t c, float scale, float baseline) {
    if (lacking_[c]) return nullptr;
    if (auto known = glyphs_.find(c); known != glyphs_.end()) return &known->second;
    const int index = stbtt_FindGlyphIndex(&face_, int(c));
    if (index == 0) {  // the face lacks it: ImGui's fallback mark shows
        lacking_[c] = true;
        return nullptr;
    }
    int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphHMetrics(&face_, index, &advance, &bearing);
    stbtt_GetGlyphBitmapBox(&face_, index, scale, scale, &x0, &y0, &x1, &y1);
    Glyph g;
    g.advance = std::round(float(advance) * scale);
    g.offsetX = float(x0);
    g.offsetY = baseline + float(y0);
    if (x1 > x0 && y1 > y0) {
        g.width = x1 - x0;
        g.height = y1 - y0;
        g.alpha.resize(std::size_t(g.width) * std::size_t(g.height));
        stbtt_MakeGlyphBitmap(&face_, g.alpha.data(), g.width, g.height, g.width, scale, scale, index);
    }
    return &glyphs_.emplace(c, std::move(g)).first->second;
}

void GlyphFont::rasterise(ImFontAtlas& atlas, float pixels) {
    const float scale = stbtt_ScaleForPixelHeight(&face_, pixels);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face_, &ascent, &descent, &gap);
    const float baseline = std::round(float(ascent) * scale);
    struct Placed {
        int rect;
        const Glyph* glyph;
    };
    std::vector<Placed> placed;
    for (char32_t c = 1; c <= kLastCodepoint; ++c) {
        if (!seen_[c]) continue;
        const Glyph* g = glyphOf(c, scale, baseline);
        if (!g) continue;
        const int rect = atlas.AddCustomRectFontGlyph(font_, ImWchar(c), g->width, g->height, g->advance, ImVec2(g->offsetX, g->offsetY));
        placed.push_back({rect, g});
    }
    atlas.Build();
    font_->Ascent = baseline;
    font_->Descent = std::round(float(descent) * scale);
    unsigned char* alpha = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&alpha, &width, &height);
    for (const Placed& p : placed) {
        if (p.glyph->alpha.empty()) continue;
        const ImFontAtlasCustomRect& r = *atlas.GetCustomRectByIndex(p.rect);
        for (int row = 0; row < p.glyph->height; ++row)
            std::memcpy(alpha + (std::size_t(r.Y) + std::size_t(row)) * std::size_t(width) + r.X,
                        p.glyph->alpha.data() + std::size_t(row) * std::size_t(p.glyph->width), std::size_t(p.glyph->width));
    }
}

}  // namespace kest::render
