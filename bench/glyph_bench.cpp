// The font atlas rebuilt when a frame shows new characters: with a few hundred CJK glyphs
// known, one new character costs a rebuild (pack, copy the kept bitmaps, rasterise the new
// one) before that frame is painted; the first build of the lot rasterises them all.
#include <benchmark/benchmark.h>

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "render/glyph_font.hpp"

namespace {

// `count` distinct characters of the CJK block from `first`, as UTF-8.
std::string characters(char32_t first, int count) {
    std::string out;
    for (char32_t c = first; c < first + char32_t(count); ++c) {
        char bytes[5] = {};
        ImTextCharToUtf8(bytes, unsigned(c));
        out += bytes;
    }
    return out;
}

struct Context {
    Context() : imgui(ImGui::CreateContext()) {}
    ~Context() { ImGui::DestroyContext(imgui); }
    ImGuiContext* imgui;
};

void BM_FirstBuildOfKnownGlyphs(benchmark::State& state) {
    Context context;
    const std::string known = characters(0x4E00, int(state.range(0)));
    for (auto _ : state) {
        kest::render::GlyphFont font(kest::render::kDefaultFontPath);
        font.note(known);
        benchmark::DoNotOptimize(font.refresh(1));
    }
}
BENCHMARK(BM_FirstBuildOfKnownGlyphs)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_RebuildForOneNewCharacter(benchmark::State& state) {
    Context context;
    kest::render::GlyphFont font(kest::render::kDefaultFontPath);
    font.note(characters(0x4E00, int(state.range(0))));
    font.refresh(1);
    char32_t next = 0x6000;
    for (auto _ : state) {
        font.note(characters(next++, 1));
        benchmark::DoNotOptimize(font.refresh(1));
    }
}
BENCHMARK(BM_RebuildForOneNewCharacter)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
