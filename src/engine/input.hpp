#pragma once
// Pointer input: the primary mouse button and the first touch both drive one pointer; and the
// keys that move the keyboard's focus and press what it is on.
// Events are fed by the window (or a test driver) at any time and applied at the input step.
#include <functional>
#include <vector>

#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace kest::engine {

class SceneObject;

enum class Key { Tab, Enter, Space, Escape, Up, Down, Left, Right };
struct KeyPress {
    Key key;
    bool shift = false;
};

class Input {
public:
    // ---- feeding (window or test driver); positions in window pixels
    void pointerDown(Vec2 position) { events_.push_back({Kind::Down, position}); }
    void pointerUp(Vec2 position) { events_.push_back({Kind::Up, position}); }
    void pointerMove(Vec2 position) { events_.push_back({Kind::Move, position}); }
    void keyPress(KeyPress press) { keysFed_.push_back(press); }

    // ---- reading (behaviours), valid for the current frame
    bool wentDown() const { return wentDown_; }
    bool wentUp() const { return wentUp_; }
    bool held() const { return held_; }
    Vec2 position() const { return position_; }
    SceneObject* hovered() const { return hovered_.get(); }
    const std::vector<KeyPress>& keys() const { return keys_; }

    // The renderer's hit test: the topmost object under a window position, or null.
    std::function<SceneObject*(Vec2)> hitTest;
    // Test drivers point at objects directly instead of at pixels.
    void setHoverOverride(Ref<SceneObject> object) { override_ = std::move(object); overriding_ = true; }
    void clearHoverOverride() { override_.reset(); overriding_ = false; }

    // Called by the world at the input step.
    void beginFrame();

private:
    enum class Kind { Down, Up, Move };
    struct Event {
        Kind kind;
        Vec2 position;
    };
    std::vector<Event> events_;
    std::vector<KeyPress> keysFed_, keys_;
    bool wentDown_ = false, wentUp_ = false, held_ = false;
    Vec2 position_;
    Ref<SceneObject> hovered_;
    Ref<SceneObject> override_;
    bool overriding_ = false;
};

}  // namespace kest::engine
