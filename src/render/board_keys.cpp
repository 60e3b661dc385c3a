/*
 * Turns this frame's key presses into focus moves, list steps and button presses on one board of
 * scene controls. Each frame gathers the board's controls afresh, drops a focus that is no longer
 * among them, then handles Tab, arrows and Enter in that order. List values change at once, while
 * the callbacks are queued in `deferred` for the caller to run.
 */
#include "render/board_keys.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

namespace kest::render {
namespace {

engine::SceneObject& rootOf(engine::SceneObject& object) {
    engine::SceneObject* o = &object;
    while (o->parent()) o = o->parent();
    return *o;
}

// Buttons count even when not interactable, so Tab can stop on one that Enter will not press.
bool isControl(const engine::Element& e) {
    return dynamic_cast<const engine::Dropdown*>(&e) || dynamic_cast<const engine::InputField*>(&e) ||
           dynamic_cast<const engine::Button*>(&e);
}

template <class F>
void eachWorldElement(engine::World& world, F&& f) {
    for (const auto& o : world.objects()) {
        if (o->destroyPending() || !o->activeInHierarchy()) continue;
        for (const auto& b : o->behaviours())
            if (auto* e = dynamic_cast<engine::Element*>(b.get()); e && e->enabled && e->space == engine::Space::World) f(*e);
    }
}

// Stops at the ends instead of wrapping: with 4 options, a step down from 3 stays at 3 and queues
// nothing. The queued call holds copies of the callback and value, so it does not depend on the
// list still existing.
void stepList(engine::Dropdown& list, int by, std::vector<std::function<void()>>& deferred) {
    const int count = static_cast<int>(list.options.size());
    if (count == 0) return;
    const int value = std::clamp(list.value + by, 0, count - 1);
    if (value == list.value) return;
    list.value = value;
    if (list.onChanged) deferred.push_back([f = list.onChanged, value] { f(value); });
}

}  // namespace

std::vector<engine::Element*> boardControls(engine::World& world) {
    engine::SceneObject* board = nullptr;
    eachWorldElement(world, [&](engine::Element& e) {
        // No early exit: the last match in world order wins, which makes it the newest board.
        // Controls belong together when they share a topmost parent.
        if (auto* b = dynamic_cast<engine::Button*>(&e); b && b->interactable) board = &rootOf(e.object());
    });
    std::vector<engine::Element*> controls;
    if (!board) return controls;
    eachWorldElement(world, [&](engine::Element& e) {
        if (isControl(e) && &rootOf(e.object()) == board) controls.push_back(&e);
    });
    return controls;
}

void BoardKeys::frame(engine::World& world, std::vector<std::function<void()>>& deferred) {
    const auto controls = boardControls(world);
    // The focused control may have been destroyed since the last frame, so its address is only
    // compared here, not followed. This comes before the early return so that focus also clears
    // when no board is left.
    if (std::find(controls.begin(), controls.end(), focused_) == controls.end()) focused_ = nullptr;
    if (controls.empty()) return;
    const ImGuiIO& io = ImGui::GetIO();
    // This ImGui knows keys by the backend's index; GetKeyIndex maps its names to them.
    auto pressed = [](ImGuiKey key, bool repeat = true) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat); };

    if (pressed(ImGuiKey_Tab, false)) {
        const int n = static_cast<int>(controls.size());
        auto at = std::find(controls.begin(), controls.end(), focused_);
        // Without a focus the index starts just outside the range: of 3 controls, Tab goes from -1
        // to 0 and Shift+Tab from 3 to 2. Adding n before the last remainder wraps Shift+Tab from
        // 0 to 2, as C++ gives -1 % 3 as -1.
        int index = at == controls.end() ? (io.KeyShift ? n : -1) : int(at - controls.begin());
        index = ((index + (io.KeyShift ? -1 : 1)) % n + n) % n;
        focused_ = controls[std::size_t(index)];
        if (auto* field = dynamic_cast<engine::InputField*>(focused_)) fieldToFocus_ = field;
        else if (io.WantTextInput) ImGui::ClearActiveID();  // leaves the text field it was in
    }

    // While a text field has the keyboard, the arrows move its cursor and must not change a list
    // as well.
    if (!io.WantTextInput) {
        engine::Dropdown* list = dynamic_cast<engine::Dropdown*>(focused_);
        // The first list stands in only when nothing has focus; with a button or text field
        // focused, the arrows change no list.
        if (!list && !focused_)
            for (auto* c : controls)
                if ((list = dynamic_cast<engine::Dropdown*>(c))) break;
        if (list) {
            if (pressed(ImGuiKey_UpArrow) || pressed(ImGuiKey_LeftArrow)) stepList(*list, -1, deferred);
            if (pressed(ImGuiKey_DownArrow) || pressed(ImGuiKey_RightArrow)) stepList(*list, +1, deferred);
        }
    }

    if (pressed(ImGuiKey_Enter, false) || pressed(ImGuiKey_KeyPadEnter, false)) {
        // Enter ignores the focus and works from inside a text field too: the first interactable
        // button with a callback is pressed, and only that one.
        for (auto* c : controls)
            if (auto* button = dynamic_cast<engine::Button*>(c); button && button->interactable && button->onClick) {
                deferred.push_back(button->onClick);
                break;
            }
    }
}

}  // namespace kest::render
