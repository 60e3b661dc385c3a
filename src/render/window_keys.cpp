/*
 * Turns SDL key presses into engine keys and keeps ImGui's text editing in step with the world's
 * keyboard focus. Events either forward a press or set a flag to close open lists; the later frame
 * call acts on that flag inside ImGui's frame, then hands the current focus to the painter.
 */
#include "render/window_keys.hpp"

#include <optional>

#include <imgui.h>
#include <imgui_internal.h>

namespace kest::render {
namespace {

std::optional<engine::Key> keyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_TAB: return engine::Key::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return engine::Key::Enter;
        case SDLK_SPACE: return engine::Key::Space;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return engine::Key::Escape;  // a phone's back key arrives as this
        case SDLK_UP: return engine::Key::Up;
        case SDLK_DOWN: return engine::Key::Down;
        case SDLK_LEFT: return engine::Key::Left;
        case SDLK_RIGHT: return engine::Key::Right;
        default: return std::nullopt;
    }
}

bool moves(engine::Key key) { return key != engine::Key::Enter && key != engine::Key::Space && key != engine::Key::Escape; }

}  // namespace

void WindowKeys::event(const SDL_Event& e, engine::Input& input) {
    if (e.type != SDL_KEYDOWN) return;
    const auto key = keyOf(e.key.keysym.sym);
    // Held Tab and arrow keys keep repeating, while holding Enter, Space or Escape counts as one
    // press.
    if (!key || (e.key.repeat && !moves(*key))) return;
    if (ImGui::GetIO().WantTextInput && *key != engine::Key::Tab) return;
    if (*key == engine::Key::Escape && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
        closeLists_ = true;
        return;
    }
    input.keyPress({*key, (e.key.keysym.mod & KMOD_SHIFT) != 0});
}

void WindowKeys::frame(engine::World& world, ScenePainter& painter) {
    // Level 0 closes the whole stack of popups, not just the topmost one.
    if (closeLists_) ImGui::ClosePopupToLevel(0, true);
    closeLists_ = false;
    engine::KeyboardFocus& focus = world.keyboardFocus();
    const bool moved = focus.takeMoved();
    const engine::Element* control = focus.focusedElement();
    const auto* field = dynamic_cast<const engine::InputField*>(control);
    if (moved && !field && ImGui::GetIO().WantTextInput) ImGui::ClearActiveID();  // leaves the field it was in
    // A field is named in takeTyping only in the frame that reports a focus move; in later frames
    // it is null, though the control stays set.
    painter.setFocus({.control = control, .takeTyping = moved ? field : nullptr, .object = focus.focused()});
}

}  // namespace kest::render
