#pragma once
// What the painters of one frame share.
#include <functional>
#include <optional>
#include <vector>

#include <imgui.h>

#include "engine/elements.hpp"
#include "engine/input.hpp"
#include "render/backdrop.hpp"
#include "render/drawn_texts.hpp"
#include "render/hit_map.hpp"
#include "render/picture_textures.hpp"

namespace kest::render {

struct PaintContext {
    ImDrawList& list;
    const ImFont& font;
    ImFont& monospace;  // for fields marked monospace
    PictureTextures& textures;
    HitMap& hits;
    DrawnTexts& texts;
    // What the painting so far lies over, for screen texts to choose a readable ink.
    Backdrop& backdrop;
    // What the world text being painted lies on (its tile, its plate), set by the board.
    std::optional<engine::Color> worldTextBackdrop;
    const engine::Input& input;
    // Element callbacks run after painting, so that they may change the scene freely.
    std::vector<std::function<void()>>& deferred;
    // The text field being edited, for placing the input method's candidate window.
    std::optional<Box> editedField;
    // The keyboard's focus: the control to outline, and a text field that takes the typing
    // this frame.
    const engine::Element* focused = nullptr;
    const engine::InputField* takeFocus = nullptr;
    // How much larger than designed texts are drawn, as far as their boxes have room (1 to 2).
    float textScale = 1;
};

// Where the keyboard's focus is, for one paint.
struct KeyFocus {
    const engine::Element* control = nullptr;       // a control to outline
    const engine::InputField* takeTyping = nullptr;  // a field the focus just moved into
    const engine::SceneObject* object = nullptr;     // the focused object (a tile when no control)
};

}  // namespace kest::render
