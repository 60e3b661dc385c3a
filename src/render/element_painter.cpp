/*
 * Draws one UI element into a pixel box as draw-list shapes, a text block or a live ImGui widget,
 * with paintElement choosing the painter by the element's dynamic type. Texts and button labels
 * pick their ink from the colours behind them, and what was drawn is recorded in ctx.texts.
 * Drop-downs and input fields are sized to their box by WidgetFrame, and their callbacks are
 * queued in ctx.deferred instead of running during painting. Raw images and outlines share
 * RawPlacement, so an outline over a picture is fitted, scaled and turned with it.
 */
#include "render/element_painter.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include <imgui_stdlib.h>

#include "render/backdrop.hpp"
#include "render/contrast.hpp"
#include "render/text_block.hpp"

namespace kest::render {
namespace {

using engine::Color;

// The fractions run from (0, 0) at the box's top left to (1, 1) at its bottom right.
ImVec2 corner(const Box& b, float fx, float fy) { return {b.x + b.w * fx, b.y + b.h * fy}; }

void paintImage(PaintContext& ctx, const engine::Image& image, const Box& box) {
    ImU32 tint = toImColour(image.color);
    // Without a texture the box is filled with the tint alone, so the element still shows.
    if (SDL_Texture* t = ctx.textures.texture(image.picture, image.scaling))
        ctx.list.AddImage(t, corner(box, 0, 0), corner(box, 1, 1), ImVec2(0, 0), ImVec2(1, 1), tint);
    else
        ctx.list.AddRectFilled(corner(box, 0, 0), corner(box, 1, 1), tint);
}

// Where a point of a raw image's picture (fractions from its top left) lands in `box`.
struct RawPlacement {
    RawPlacement(const engine::RawImage& image, const Box& box) : centre(corner(box, 0.5f, 0.5f)) {
        w = box.w, h = box.h;
        if (image.aspect > 0) {  // the largest rectangle of that aspect inside the box
            // In a 200 by 100 box, an aspect of 1.5 gives 150 by 100, and an aspect of 2.5 gives
            // 200 by 80.
            if (w / h > image.aspect) w = h * image.aspect;
            else h = w / image.aspect;
        }
        // Scaling comes after the fit, so a scale above 1 can take the picture beyond its box.
        w *= image.scale.x;
        h *= image.scale.y;
        // Positive turns go counter-clockwise on the screen, whose y points down.
        const float a = -image.rotationDegrees * 3.14159265f / 180;
        c = std::cos(a), s = std::sin(a);
    }
    ImVec2 at(float fx, float fy) const {
        // Offsets are taken from the middle, which makes the box's centre the pivot of the turn
        // and the scaling.
        float x = (fx - 0.5f) * w, y = (fy - 0.5f) * h;
        return ImVec2(centre.x + x * c - y * s, centre.y + x * s + y * c);
    }
    ImVec2 centre;
    float w, h, c, s;
};

}  // namespace

Box placedBounds(const engine::RawImage& image, const Box& box) {
    const RawPlacement p(image, box);
    const ImVec2 corners[] = {p.at(0, 0), p.at(1, 0), p.at(1, 1), p.at(0, 1)};
    float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;
    // All four corners count, since after a turn any of them can be the outermost: a 100 by 50
    // picture turned by 90 degrees has bounds of 50 by 100.
    for (const ImVec2& c : corners) {
        left = std::min(left, c.x), right = std::max(right, c.x);
        top = std::min(top, c.y), bottom = std::max(bottom, c.y);
    }
    return {left, top, right - left, bottom - top};
}

namespace {

void paintRawImage(PaintContext& ctx, const engine::RawImage& image, const Box& box) {
    const RawPlacement p(image, box);
    ImU32 tint = toImColour(image.color);
    if (SDL_Texture* t = ctx.textures.texture(image.picture))
        ctx.list.AddImageQuad(t, p.at(0, 0), p.at(1, 0), p.at(1, 1), p.at(0, 1), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1),
                              ImVec2(0, 1), tint);
    else
        ctx.list.AddQuadFilled(p.at(0, 0), p.at(1, 0), p.at(1, 1), p.at(0, 1), tint);
}

void paintOutline(PaintContext& ctx, const engine::Outline& outline, const Box& box, float linePixels) {
    std::vector<ImVec2> points;
    // Corners are fractions of the placed picture when the outline lies over one, otherwise of the
    // box itself.
    if (const engine::RawImage* picture = outline.over.get()) {
        const RawPlacement p(*picture, box);
        for (const auto& c : outline.corners) points.push_back(p.at(c.x, c.y));
    } else {
        for (const auto& c : outline.corners) points.push_back(corner(box, c.x, c.y));
    }
    if (points.size() < 2) return;
    ctx.list.AddPolyline(points.data(), int(points.size()), toImColour(outline.color), ImDrawFlags_Closed,
                         std::max(1.f, linePixels));
}

void paintButton(PaintContext& ctx, engine::Button& button, const Box& box) {
    Color face = button.color;
    // The button looks pressed only while the pointer is both held and still over it; sliding off
    // restores the normal shade.
    const bool pressed = ctx.input.held() && ctx.input.hovered() == &button.object();
    const float shade = !button.interactable ? 0.6f : (pressed ? 0.75f : 1.f);
    face = {face.r * shade, face.g * shade, face.b * shade, face.a};
    const float rounding = std::min(box.w, box.h) * 0.2f;
    ctx.list.AddRectFilled(corner(box, 0, 0), corner(box, 1, 1), toImColour(face), rounding);
    const float pixels = legible(box.h * 0.45f);
    // This picks the starting ink from the shaded face: a white face held down has luminance 0.75,
    // above 0.6, and keeps the dark ink.
    const float luminance = 0.3f * face.r + 0.59f * face.g + 0.11f * face.b;
    const Color preferred = luminance > 0.6f ? Color{0.1f, 0.1f, 0.1f, 1} : Color{1, 1, 1, 1};
    // A translucent face lets the backdrop through, so contrast is measured against the mix of
    // both at the button's centre. The preferred ink gives way to black or white if it falls short
    // there.
    const Color ink = readableInk(preferred, over(face, ctx.backdrop.at(box.x + box.w / 2, box.y + box.h / 2)), neededContrast(pixels));
    const Box inner{box.x + rounding / 2, box.y, box.w - rounding, box.h};
    // Grown, a label may fill most of its button's height, no more.
    const Box room{inner.x, inner.y + box.h * 0.1f, inner.w, box.h * 0.8f};
    ctx.texts.add(drawTextBlock(ctx.list, ctx.font, pixels, room, button.label, toImColour(ink, face.a), engine::Align::Center, ctx.textScale));
}

// A text takes an ink that reads over what lies behind it, on a plate of its own where no ink
// would (over the camera's preview, on a tile of a middling colour).
void paintText(PaintContext& ctx, const engine::Text& text, const Box& box, float pixels) {
    // World texts come scaled, fitted to their tile by the board.
    const float grow = text.space == engine::Space::Screen ? ctx.textScale : 1;
    InkChoice choice{text.color};
    // A given world backdrop stands for everything behind the text; otherwise the colours are
    // sampled across the box, and an empty text skips the sampling.
    if (ctx.worldTextBackdrop) {
        const Color behind[] = {*ctx.worldTextBackdrop};
        choice = chooseInk(text.color, behind, neededContrast(pixels));
    } else if (!text.text.empty()) {
        const std::vector<Color> behind = ctx.backdrop.across(box);
        choice = chooseInk(text.color, behind, neededContrast(pixels));
    }
    if (!choice.plate) {
        ctx.texts.add(drawTextBlock(ctx.list, ctx.font, pixels, box, text.text, toImColour(choice.ink), text.align, grow));
        return;
    }
    ctx.list.ChannelsSplit(2);  // the plate goes under the text, sized by the lines drawn
    // Channel 1 is merged above channel 0, so the text can be laid out first and the plate, whose
    // size depends on it, still ends up underneath.
    ctx.list.ChannelsSetCurrent(1);
    DrawnText drawn = drawTextBlock(ctx.list, ctx.font, pixels, box, text.text, toImColour(choice.ink), text.align, grow);
    ctx.list.ChannelsSetCurrent(0);
    const float pad = pixels * 0.3f;
    const Box& d = drawn.drawn;
    // The plate reaches out by the full pad at the sides and half of it above and below: 20-pixel
    // text gets 6 and 3 pixels.
    ctx.list.AddRectFilled(ImVec2(d.x - pad, d.y - pad / 2), ImVec2(d.x + d.w + pad, d.y + d.h + pad / 2), toImColour(plateFor(choice.ink)), pad);
    ctx.list.ChannelsMerge();
    // The move has to follow the plate, because `d` refers into `drawn`.
    ctx.texts.add(std::move(drawn));
}

// A widget's one line of text, as ImGui draws it: after the frame's padding, centred in height.
void recordWidgetText(PaintContext& ctx, const Box& box, const std::string& text, ImGuiCol colour) {
    if (text.empty()) return;
    // Font and size are ImGui's current ones, so this must run while the widget's WidgetFrame is
    // alive and any special font is pushed.
    const ImFont& font = *ImGui::GetFont();
    const float pixels = ImGui::GetFontSize();
    const float width = std::min(box.w, font.CalcTextSizeA(pixels, FLT_MAX, 0, text.c_str()).x);
    const float padding = ImGui::GetStyle().FramePadding.x;
    ctx.texts.add({.drawn = {box.x + padding, box.y + (box.h - pixels) / 2, width, pixels},
                   .room = box,
                   .colour = ImGui::GetColorU32(colour),
                   .pixels = pixels,
                   .missingGlyph = lacksGlyph(font, text),
                   .text = text.substr(0, 300)});
}

// Sizes ImGui's next widget to fill the box.
struct WidgetFrame {
    // Grown by `textScale` as far as the box's height and `widest` (its longest text) allow.
    WidgetFrame(const Box& box, float textScale, const std::string& widest) {
        const float perPixel = ImGui::GetFont()->CalcTextSizeA(1, FLT_MAX, 0, widest.c_str()).x;  // width at 1 px
        const float fitsWidth = perPixel > 0 ? box.w * 0.85f / perPixel : box.h;
        // In a box 40 high with a textScale of 1.5, the grown size of 33 is capped at 32, or lower
        // if the text is too wide. The legible size is the floor, even where the text then exceeds
        // the width.
        const float fontPixels = std::max(legible(box.h * 0.55f), std::min({box.h * 0.8f, box.h * 0.55f * textScale, fitsWidth}));
        // ImGui multiplies the font's own size and scale by the window's scale, so both are
        // divided out to arrive at fontPixels.
        ImGui::SetWindowFontScale(fontPixels / ImGui::GetFont()->FontSize / ImGui::GetFont()->Scale);
        // GetFontSize already reflects the new scale here. Equal padding above and below makes the
        // frame as high as the box, and the clamp keeps it from going negative when the font is
        // taller.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(fontPixels * 0.3f, std::max(0.f, (box.h - ImGui::GetFontSize()) / 2)));
        ImGui::SetCursorScreenPos(ImVec2(box.x, box.y));
        ImGui::SetNextItemWidth(box.w);
    }
    ~WidgetFrame() {
        // Style and scale must hold until the widget has been submitted, so the frame object has
        // to outlive that call.
        ImGui::PopStyleVar();
        ImGui::SetWindowFontScale(1);
    }
};

void paintDropdown(PaintContext& ctx, engine::Dropdown& dropdown, const Box& box) {
    // Every drop-down uses the same "##options" label, so the element's address keeps their ImGui
    // ids apart.
    ImGui::PushID(&dropdown);
    {
        const int count = static_cast<int>(dropdown.options.size());
        // A value outside the options shows an empty preview instead of indexing past the list.
        const char* preview = dropdown.value >= 0 && dropdown.value < count ? dropdown.options[dropdown.value].c_str() : "";
        WidgetFrame frame(box, ctx.textScale, preview);
        recordWidgetText(ctx, box, preview, ImGuiCol_Text);
        if (ImGui::BeginCombo("##options", preview)) {
            for (int i = 0; i < count; ++i)
                if (ImGui::Selectable(dropdown.options[i].c_str(), i == dropdown.value) && i != dropdown.value) {
                    dropdown.value = i;
                    // The closure holds its own copy of the callback and the index, so it does not
                    // reach back into the drop-down when it runs.
                    if (dropdown.onChanged) ctx.deferred.push_back([f = dropdown.onChanged, i] { f(i); });
                }
            ImGui::EndCombo();
        }
    }
    ImGui::PopID();
}

void paintInputField(PaintContext& ctx, engine::InputField& field, const Box& box) {
    ImGui::PushID(&field);
    if (field.monospace) ImGui::PushFont(&ctx.monospace);
    {
        // The longer of text and placeholder, counted in bytes, sets the font size. The enclosing
        // braces end this frame before the font is popped.
        WidgetFrame frame(box, ctx.textScale, field.text.size() > field.placeholder.size() ? field.text : field.placeholder);
        // The focus request applies to the next widget submitted, so it must come before the input
        // field.
        if (ctx.takeFocus == &field) ImGui::SetKeyboardFocusHere();
        if (field.text.empty()) recordWidgetText(ctx, box, field.placeholder, ImGuiCol_TextDisabled);
        else recordWidgetText(ctx, box, field.text, ImGuiCol_Text);
        ImGui::InputTextWithHint("##text", field.placeholder.c_str(), &field.text);
        // The item queries refer to the last widget submitted, so no other widget may come between
        // the field and these checks.
        if (ImGui::IsItemActive()) ctx.editedField = box;
        // Enter and leaving the field both end the edit, as on the phone.
        if (ImGui::IsItemDeactivated() && field.onEndEdit)
            ctx.deferred.push_back([f = field.onEndEdit, text = field.text] { f(text); });
    }
    if (field.monospace) ImGui::PopFont();
    ImGui::PopID();
}

}  // namespace

void styleWidgets(ImGuiStyle& style) {
    // This sets the whole palette, so the adjustments below must follow it.
    ImGui::StyleColorsDark(&style);
    style.Colors[ImGuiCol_TextDisabled] = ImVec4(0.78f, 0.78f, 0.78f, 1);
    for (ImGuiCol frame : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive}) {
        ImVec4& c = style.Colors[frame];
        c = ImVec4(c.x * 0.6f, c.y * 0.6f, c.z * 0.6f, 1);
    }
}

// Texts and outlines return early and so never get the focus frame. The other known types go on to
// it and catch the pointer, while an unknown type draws nothing and returns false.
bool paintElement(PaintContext& ctx, engine::Element& element, const Box& box, float sizePixels) {
    if (auto* text = dynamic_cast<engine::Text*>(&element)) {
        paintText(ctx, *text, box, sizePixels);
        return false;
    }
    if (auto* outline = dynamic_cast<engine::Outline*>(&element)) {
        paintOutline(ctx, *outline, box, sizePixels);
        return false;
    }
    if (auto* image = dynamic_cast<engine::Image*>(&element)) paintImage(ctx, *image, box);
    else if (auto* raw = dynamic_cast<engine::RawImage*>(&element)) paintRawImage(ctx, *raw, box);
    else if (auto* button = dynamic_cast<engine::Button*>(&element)) paintButton(ctx, *button, box);
    else if (auto* dropdown = dynamic_cast<engine::Dropdown*>(&element)) paintDropdown(ctx, *dropdown, box);
    else if (auto* field = dynamic_cast<engine::InputField*>(&element)) paintInputField(ctx, *field, box);
    else return false;
    // The frame is added after the element's own shapes. Its line is 6% of the box's height but at
    // least 2 pixels, so a box 50 high gets 3.
    if (ctx.focused == &element)
        ctx.list.AddRect(corner(box, 0, 0), corner(box, 1, 1), IM_COL32(255, 210, 80, 255), std::min(box.w, box.h) * 0.2f, 0,
                         std::max(2.f, box.h * 0.06f));
    return true;
}

}  // namespace kest::render
