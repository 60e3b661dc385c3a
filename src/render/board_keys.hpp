#pragma once
// The keyboard on a board of controls in the scene (a question board): Tab and Shift+Tab move
// between its lists, text field and button; the arrow keys change the focused list (the first
// list when none is focused); Enter presses the button. The board is the newest one whose
// button can be pressed, so a board on its way out no longer takes keys.
#include <functional>
#include <utility>
#include <vector>

#include "engine/elements.hpp"
#include "engine/world.hpp"

namespace kest::render {

class BoardKeys {
public:
    // Inside ImGui's frame, before painting. Presses and list changes go to `deferred`, which
    // runs after painting (the text field has its last text by then).
    void frame(engine::World& world, std::vector<std::function<void()>>& deferred);

    // The control to outline, or null.
    const engine::Element* focused() const { return focused_; }
    // The text field that should take the keyboard this frame (once, after Tab reached it).
    engine::InputField* takeFieldFocus() { return std::exchange(fieldToFocus_, nullptr); }

private:
    engine::Element* focused_ = nullptr;
    engine::InputField* fieldToFocus_ = nullptr;
};

// The controls of the board that takes keys, in Tab order (creation order); empty without one.
std::vector<engine::Element*> boardControls(engine::World& world);

}  // namespace kest::render
