/*
 * Turns the pointer events and key presses queued since the last frame into the state that
 * behaviours read during this one.
 */
#include "engine/input.hpp"

#include <utility>

#include "engine/scene_object.hpp"

namespace kest::engine {

void Input::beginFrame() {
    // A press and its release fed within one frame leave both flags set and held_ false.
    wentDown_ = wentUp_ = false;
    for (const Event& e : events_) {
        position_ = e.position;
        if (e.kind == Kind::Down) {
            wentDown_ = true;
            held_ = true;
        } else if (e.kind == Kind::Up) {
            wentUp_ = true;
            held_ = false;
        }
    }
    events_.clear();
    keys_ = std::exchange(keysFed_, {});
    if (overriding_) {
        hovered_ = override_;
    } else if (hitTest) {
        SceneObject* hit = hitTest(position_);
        hovered_ = hit ? hit->self() : Ref<SceneObject>{};
    } else {
        hovered_.reset();
    }
}

}  // namespace kest::engine
