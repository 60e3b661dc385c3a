#pragma once
// The keyboard's way through a screen. Tab and Shift+Tab move the focus through everything
// that can be pressed: the controls of the newest board first (the board whose button can be
// pressed, so a board on its way out no longer takes keys), then the tiles, then the screen's
// controls in reading order. Enter and Space press the focused button or tile; Enter in a
// board's list or field, or with nothing focused, presses the board's button. The arrow keys change the focused list's entry (the
// board's first list when nothing is focused), move between tiles by where they lie, and
// elsewhere move on as Tab does. Escape presses the screen's way back: the open menu's close
// control, the back control, or the back tile.
#include <utility>
#include <vector>

#include "engine/elements.hpp"
#include "engine/input.hpp"
#include "engine/ref.hpp"

namespace kest::engine {

class World;

// A behaviour that the keyboard can press as a tap presses it (a tile).
class Pressable {
public:
    virtual ~Pressable() = default;
    virtual void Press() = 0;
    // Whether pressing it goes back, as a screen's back control does.
    virtual bool GoesBack() const { return false; }
};

class KeyboardFocus {
public:
    // At the input step, with the keys of this frame.
    void step(World& world, const std::vector<KeyPress>& keys);

    // What to outline, or null.
    SceneObject* focused() const { return focused_.get(); }
    // The control element of the focused object, or null (a tile).
    Element* focusedElement() const;
    // True once after the focus moved, so that the window can move its text editing along.
    bool takeMoved() { return std::exchange(moved_, false); }

private:
    void moveTo(SceneObject* object);

    Ref<SceneObject> focused_;
    bool moved_ = false;
};

}  // namespace kest::engine
