#include "render/contrast.hpp"

#include <algorithm>
#include <cmath>

namespace kest::render {

float relativeLuminance(const engine::Color& c) {
    auto linear = [](float v) {
        v = std::clamp(v, 0.f, 1.f);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float contrastRatio(const engine::Color& a, const engine::Color& b) {
    const float la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Above the bare ratio: anti-aliased strokes and a backdrop sampled at a few points come out a
// little softer on the screen than the colours promise.
constexpr float kMargin = 1.15f;

float neededContrast(float pixels) { return (pixels >= kLargeTextPixels ? 3.f : 4.5f) * kMargin; }

engine::Color readableInk(const engine::Color& ink, const engine::Color& background, float needed) {
    if (contrastRatio(ink, background) >= needed) return ink;
    const engine::Color black{0, 0, 0, ink.a}, white{1, 1, 1, ink.a};
    return contrastRatio(black, background) > contrastRatio(white, background) ? black : white;
}

engine::Color over(const engine::Color& top, const engine::Color& below) {
    const float a = std::clamp(top.a, 0.f, 1.f);
    return {top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a), 1};
}

}  // namespace kest::render
