#pragma once
// Lays out and draws a block of text: lines break at '\n' and, when a width is given, wrap
// at it; each line is aligned in the box and the block is centred vertically.
#include <cstddef>
#include <string_view>

#include <imgui.h>

#include "engine/elements.hpp"
#include "render/drawn_texts.hpp"
#include "render/hit_map.hpp"

namespace kest::render {

// Texts smaller than this cannot be read (CJK glyphs need more pixels than Latin ones):
// smaller ones are drawn at this size, on the screen, on the board and in widgets.
inline constexpr float kLegiblePixels = 12;
// A text size raised to the legible one; 0 (a text not drawn) stays 0.
inline float legible(float pixels) { return pixels > 0 && pixels < kLegiblePixels ? kLegiblePixels : pixels; }

// The longest text, in bytes, that is laid out; a longer one is cut there and ends in "…".
inline constexpr std::size_t kLongestScreenText = 4096;

// The first kLongestScreenText bytes of `text` or fewer, ending on a UTF-8 character boundary;
// `text` itself when it is not longer.
std::string_view screenCut(std::string_view text);

// A box of width 0 does not wrap: lines are then aligned about its x (centred, starting or
// ending there). With `grow` above 1 the text is drawn up to that many times larger, as far
// as its lines fit the box (a box of height 0 takes any number). Returns where and how the
// text was drawn.
DrawnText drawTextBlock(ImDrawList& list, const ImFont& font, float pixelSize, const Box& box, std::string_view text,
                        ImU32 colour, engine::Align align, float grow = 1);

ImU32 toImColour(const engine::Color& c, float alphaFactor = 1);

}  // namespace kest::render
