#pragma once
// Text contrast as WCAG measures it: relative luminance of sRGB colours and the ratio of two,
// and an ink that reads over a known background.
#include "engine/math.hpp"

namespace kest::render {

// Line heights from which a text counts as large, needing less contrast.
inline constexpr float kLargeTextPixels = 24;

float relativeLuminance(const engine::Color& c);
float contrastRatio(const engine::Color& a, const engine::Color& b);
// What the renderer aims for: 4.5:1, or 3:1 for large text, with a margin.
float neededContrast(float pixels);
// `ink` itself when it reaches `needed` over `background`, else black or white, whichever
// reads better (one of them always reaches 4.5:1 over an opaque colour); alpha is kept.
engine::Color readableInk(const engine::Color& ink, const engine::Color& background, float needed);
// `top` laid over `below` by its alpha, opaque.
engine::Color over(const engine::Color& top, const engine::Color& below);

}  // namespace kest::render
