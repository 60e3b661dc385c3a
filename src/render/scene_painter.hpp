#pragma once
// Paints one frame of the world into ImGui's draw lists, in layers from the back: screen
// elements of negative order (backgrounds), the 3-D board with its world elements, particle
// effects, then the other screen elements by order (widgets among them). Reading the scene
// only; element callbacks are handed back to run after painting.
#include <functional>
#include <optional>
#include <vector>

#include "engine/elements.hpp"
#include "render/board_painter.hpp"
#include "render/backdrop.hpp"
#include "render/camera.hpp"
#include "render/drawn_texts.hpp"
#include "render/glyph_font.hpp"
#include "render/hit_map.hpp"
#include "render/menu_slide.hpp"
#include "render/particles.hpp"
#include "render/picture_textures.hpp"

namespace kest::engine {
class Collider;
class World;
}

namespace kest::render {

// The part of a window the scenes are drawn in: all of it, or a centred portrait band of its
// full height when it is wider than a phone held upright.
Box portraitView(float windowWidth, float windowHeight);

class ScenePainter {
public:
    // Before ImGui's frame: gathers what is visible and notes the texts it shows.
    void collect(engine::World& world, GlyphFont& font);
    engine::Color clearColour() const { return clearColour_; }

    struct Result {
        std::vector<std::function<void()>> callbacks;
        std::optional<Box> editedField;
    };
    // Inside ImGui's frame, into the draw list of a window covering the view. The scenes are
    // laid out for a portrait phone: a window wider than that shows them centred at its full
    // height (see portraitView).
    Result paint(ImDrawList& list, const ImFont& font, ImFont& monospace, PictureTextures& textures, const engine::Input& input,
                 float viewWidth, float viewHeight, float dt);

    // The keyboard's focus for the next paint (see PaintContext).
    void setFocus(const KeyFocus& focus) { focus_ = focus; }

    // Every text drawn up to this much larger (1 to 2), as far as its box has room.
    void setTextScale(float scale) { textScale_ = scale; }
    float textScale() const { return textScale_; }

    // The pointer's target as last painted.
    engine::SceneObject* hitTest(float x, float y) const;
    std::size_t liveParticles() const { return particles_.liveParticles(); }
    // The texts of the last paint.
    const DrawnTexts& drawnTexts() const { return texts_; }

private:
    struct ScreenEntry {
        engine::Element* element;
        float shift;  // fraction of the view width the element is moved to the left
    };
    void paintScreen(PaintContext& ctx, const Box& view, bool behindBoard);
    void outlineFocusedTile(ImDrawList& list) const;

    std::vector<ScreenEntry> screen_;
    std::vector<engine::Element*> worldElements_;
    std::vector<const engine::Drawable*> drawables_;
    std::vector<const engine::ParticleEmitter*> emitters_;
    std::vector<const engine::Collider*> colliders_;
    engine::Color clearColour_;
    MenuSlide menus_;
    Particles particles_;
    BoardPainter board_;
    HitMap hits_;
    DrawnTexts texts_;
    Backdrop backdrop_;
    std::optional<Camera> camera_;
    KeyFocus focus_;
    float textScale_ = 1;
};

}  // namespace kest::render
