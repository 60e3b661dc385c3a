/*
 * Builds one frame of a scene in two passes. collect walks the world's objects once and sorts
 * their enabled behaviours into lists by kind, noting texts on the way; paint then draws from
 * those lists, layer by layer, without walking the world again. The lists hold raw pointers, so
 * nothing in them may be destroyed between the two calls. The camera and hit areas a paint leaves
 * behind answer hitTest until the next one replaces them.
 */
#include "render/scene_painter.hpp"

#include <algorithm>

#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "render/element_painter.hpp"
#include "render/text_block.hpp"

namespace kest::render {
namespace {

const engine::Color kDefaultClear{0.08f, 0.1f, 0.22f, 1};  // dark blue
constexpr float kWidestAspect = 9.f / 16;  // width over height of the phone the scenes are laid out for

// Notes what an element could show, not just what it shows now: a field's placeholder beside its
// text, and each option of a dropdown even while its list is closed.
void noteTexts(const engine::Behaviour& b, GlyphFont& font) {
    if (auto* t = dynamic_cast<const engine::Text*>(&b)) font.note(t->text);
    else if (auto* button = dynamic_cast<const engine::Button*>(&b)) font.note(button->label);
    else if (auto* field = dynamic_cast<const engine::InputField*>(&b)) {
        font.note(field->text);
        font.note(field->placeholder);
    } else if (auto* dropdown = dynamic_cast<const engine::Dropdown*>(&b)) {
        for (auto& option : dropdown->options) font.note(option);
    }
}

}  // namespace

void ScenePainter::collect(engine::World& world, GlyphFont& font) {
    screen_.clear();
    worldElements_.clear();
    drawables_.clear();
    emitters_.clear();
    colliders_.clear();
    // Set back first, so the default returns once no enabled CameraBackground is found; with
    // several, the last one visited wins.
    clearColour_ = kDefaultClear;
    menus_.beginFrame(world.deltaTime());
    for (const auto& o : world.objects()) {
        if (o->destroyPending() || !o->activeInHierarchy()) continue;
        for (const auto& b : o->behaviours()) {
            if (!b->enabled) continue;
            if (auto* e = dynamic_cast<engine::Element*>(b.get())) {
                if (e->space == engine::Space::World) {
                    worldElements_.push_back(e);
                } else {
                    // A shift of 0.25 moves the element a quarter of the view to the left. At 1 or
                    // more it is left out of the frame, and its texts are not noted either.
                    float shift = menus_.shift(*o);
                    if (shift >= 1) continue;  // inside a closed menu
                    screen_.push_back({e, shift});
                }
                noteTexts(*e, font);
            } else if (auto* d = dynamic_cast<const engine::Drawable*>(b.get())) {
                drawables_.push_back(d);
            } else if (auto* p = dynamic_cast<const engine::ParticleEmitter*>(b.get())) {
                emitters_.push_back(p);
            } else if (auto* c = dynamic_cast<const engine::Collider*>(b.get())) {
                colliders_.push_back(c);
            } else if (auto* bg = dynamic_cast<const engine::CameraBackground*>(b.get())) {
                clearColour_ = bg->color;
            }
        }
    }
    // paintScreen draws in list order, so higher orders cover lower ones; being stable, the sort
    // keeps elements of equal order as the world lists them.
    std::stable_sort(screen_.begin(), screen_.end(),
                     [](const ScreenEntry& a, const ScreenEntry& b) { return a.element->order < b.element->order; });
}

// A window of 1280 by 720 shows min(1280, 405) = 405 wide at x 437.5; one of 400 by 800 shows
// min(400, 450) = 400 at x 0.
Box portraitView(float width, float height) {
    const float shown = std::min(width, height * kWidestAspect);
    return {(width - shown) / 2, 0, shown, height};
}

void ScenePainter::paintScreen(PaintContext& ctx, const Box& view, bool behindBoard) {
    for (const ScreenEntry& s : screen_) {
        engine::Element& e = *s.element;
        if ((e.order < 0) != behindBoard) continue;
        // With view.x 437.5, view.w 405, rect.x 0.1 and shift 0.25 the box starts at 437.5 - 0.15
        // * 405 = 376.75.
        const Box box{view.x + (e.rect.x - s.shift) * view.w, view.y + e.rect.y * view.h, e.rect.w * view.w, e.rect.h * view.h};
        const auto* text = dynamic_cast<const engine::Text*>(&e);
        const auto* outline = dynamic_cast<const engine::Outline*>(&e);
        const float size = text ? legible(text->fontSize * view.h) : outline ? outline->thickness * view.h : 0;
        if (paintElement(ctx, e, box, size)) hits_.addBox(e.object(), box, e.order);
        // Added only after painting, so an element's own fill is not yet in the backdrop while it
        // is painted, but is there for those drawn later.
        if (auto* image = dynamic_cast<const engine::Image*>(&e)) backdrop_.add(box, image->color, image->picture);
        else if (auto* raw = dynamic_cast<const engine::RawImage*>(&e)) backdrop_.add(placedBounds(*raw, box), raw->color, raw->picture);
        else if (auto* button = dynamic_cast<const engine::Button*>(&e)) backdrop_.add(box, button->color);
    }
}

ScenePainter::Result ScenePainter::paint(ImDrawList& list, const ImFont& font, ImFont& monospace, PictureTextures& textures,
                                         const engine::Input& input, float width, float height, float dt) {
    Result result;
    const Box view = portraitView(width, height);
    camera_.emplace(view.w, view.h, view.x);
    hits_.clear();
    texts_.clear();
    particles_.beginFrame();
    backdrop_.reset(clearColour_);
    PaintContext ctx{list, font, monospace, textures, hits_, texts_, backdrop_, std::nullopt, input, result.callbacks, std::nullopt, focus_.control, focus_.takeTyping, textScale_};
    paintScreen(ctx, view, true);
    board_.paint(ctx, *camera_, drawables_, worldElements_);
    for (const engine::Collider* c : colliders_) hits_.addCylinder(c->object(), c->object().position(), c->radius, c->halfHeight);
    outlineFocusedTile(list);
    // An emitter that does not project gets no update, so the next beginFrame forgets its
    // particles.
    for (const engine::ParticleEmitter* p : emitters_)
        if (auto at = camera_->project(p->object().position()))
            particles_.update(p->object().id(), *p, ImVec2(at->x, at->y), camera_->pixelsPerUnit(at->depth), dt, list);
    paintScreen(ctx, view, false);
    texts_.reportMissingGlyphs();
    result.editedField = ctx.editedField;
    return result;
}

// A focused control takes precedence over a focused object, and an object whose collider was not
// collected gets no outline.
void ScenePainter::outlineFocusedTile(ImDrawList& list) const {
    if (focus_.control || !focus_.object) return;
    for (const engine::Collider* c : colliders_) {
        if (&c->object() != focus_.object) continue;
        const auto at = camera_->project(c->object().position());
        if (!at) return;
        const float radius = camera_->pixelsPerUnit(at->depth) * c->radius;
        // Six segments make a hexagon. The line is 8% of the radius but at least 2 pixels: radius
        // 50 gives 4, radius 20 gives 2.
        list.AddCircle(ImVec2(at->x, at->y), radius, IM_COL32(255, 210, 80, 255), 6, std::max(2.f, radius * 0.08f));
        return;
    }
}

// Null before the first paint, when there is no camera yet.
engine::SceneObject* ScenePainter::hitTest(float x, float y) const { return camera_ ? hits_.hit(*camera_, x, y) : nullptr; }

}  // namespace kest::render
