/*
 * Keeps the rectangles painted so far this frame in paint order and works out the colour seen at a
 * point by blending them, bottom to top, over the clear colour. Box samples of that colour then
 * feed the ink choice, which falls back to black or white and asks for a plate when neither reads
 * well. A frame has to start with a reset, and a query sees only what was added before it.
 */
#include "render/backdrop.hpp"

#include <algorithm>

#include "render/contrast.hpp"

namespace kest::render {
namespace {

// Starts at 21, the highest contrast ratio there is, so an empty `behind` passes and the authored
// ink stays.
float worstContrast(const engine::Color& ink, std::span<const engine::Color> behind) {
    float worst = 21;
    for (const engine::Color& c : behind) worst = std::min(worst, contrastRatio(ink, c));
    return worst;
}

}  // namespace

void Backdrop::reset(const engine::Color& clear) {
    clear_ = clear;
    layers_.clear();
}

void Backdrop::add(const Box& box, const engine::Color& tint, engine::PicturePtr picture) {
    // Dropping empty boxes here also keeps at() from dividing by a zero width or height.
    if (tint.a <= 0 || box.w <= 0 || box.h <= 0) return;
    layers_.push_back({box, tint, std::move(picture)});
}

engine::Color Backdrop::at(float x, float y) const {
    engine::Color seen = clear_;
    for (const Layer& layer : layers_) {
        if (!layer.box.contains(x, y)) continue;
        engine::Color c = layer.tint;
        // A picture whose buffer is too short for its dimensions is not read; its layer then
        // counts as plain tint.
        if (const engine::Picture* p = layer.picture.get(); p && p->width > 0 && p->height > 0 &&
                                                            p->rgba.size() >= std::size_t(p->width) * std::size_t(p->height) * 4) {
            // Nearest pixel: with a box at x 100, 50 wide, and a picture 200 wide, x 125 reads
            // column 100. The clamp turns the far edge, x 150, from column 200 into 199.
            const int px = std::clamp(int((x - layer.box.x) / layer.box.w * float(p->width)), 0, p->width - 1);
            const int py = std::clamp(int((y - layer.box.y) / layer.box.h * float(p->height)), 0, p->height - 1);
            const std::uint8_t* rgba = &p->rgba[(std::size_t(py) * std::size_t(p->width) + std::size_t(px)) * 4];
            c = {c.r * float(rgba[0]) / 255, c.g * float(rgba[1]) / 255, c.b * float(rgba[2]) / 255, c.a * float(rgba[3]) / 255};
        }
        seen = over(c, seen);
    }
    return seen;
}

std::vector<engine::Color> Backdrop::across(const Box& box) const {
    std::vector<engine::Color> colours;
    for (float fy : {0.1f, 0.5f, 0.9f})
        for (float fx : {0.02f, 0.5f, 0.98f}) colours.push_back(at(box.x + box.w * fx, box.y + box.h * fy));
    return colours;
}

InkChoice chooseInk(const engine::Color& authored, std::span<const engine::Color> behind, float needed) {
    if (worstContrast(authored, behind) >= needed) return {authored};
    const engine::Color black{0, 0, 0, authored.a}, white{1, 1, 1, authored.a};
    const float onBlack = worstContrast(black, behind), onWhite = worstContrast(white, behind);
    const engine::Color ink = onBlack > onWhite ? black : white;
    // Over both pure black and pure white each opaque ink scores 1 at worst; the tie goes to
    // white, and a `needed` of 4.5 asks for a plate.
    return {ink, std::max(onBlack, onWhite) < needed};
}

// The plate's alpha follows the ink's, so a text at alpha 0.4 gets a plate at 0.3 and both fade
// together.
engine::Color plateFor(const engine::Color& ink) {
    // Three quarters opaque: what shows through changes the plate's luminance too little to matter.
    return relativeLuminance(ink) > 0.5f ? engine::Color{0, 0, 0, 0.75f * ink.a} : engine::Color{1, 1, 1, 0.75f * ink.a};
}

}  // namespace kest::render
