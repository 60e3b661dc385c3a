#pragma once
// Draws one UI element (text, image, raw image, outline, button, drop-down, text field) into a box
// in window pixels.
#include "engine/elements.hpp"
#include "render/paint_context.hpp"

namespace kest::render {

// `sizePixels` is the letter size of a Text or the line width of an Outline (its caller knows the
// space it is in). True when the element catches the pointer: everything but plain text and
// outlines, which let taps through to what lies beneath.
bool paintElement(PaintContext& ctx, engine::Element& element, const Box& box, float sizePixels);

// Where a raw image's picture lands in `box` (fitted to its aspect, scaled, turned): the
// rectangle around it. What lies behind a text is the picture there, not its whole box.
Box placedBounds(const engine::RawImage& image, const Box& box);

// ImGui's dark style with widget texts that read: a placeholder's grey lighter, the fields'
// frames opaque so that what lies behind them cannot wash the text out.
void styleWidgets(ImGuiStyle& style);

}  // namespace kest::render
