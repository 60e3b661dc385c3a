#pragma once
// The user menu ("UserMenu" with the animation flag "Open") slides in from the left when the
// flag is set and back out when it is cleared. The slide is the window's own: the scene only
// sets the flag.
#include <cstdint>
#include <unordered_map>

namespace kest::engine {
class SceneObject;
}

namespace kest::render {

class MenuSlide {
public:
    static constexpr float kSeconds = 0.3f;

    // Advances the slides of this frame's menus and forgets menus that are gone.
    void beginFrame(float dt);
    // How far the object is shifted to the left, in fractions of the window width: 0 for
    // objects outside a menu and for an open menu, 1 for a closed one.
    float shift(const engine::SceneObject& object);

private:
    struct Slide {
        float progress = 0;  // 0 closed .. 1 open
        bool seen = false;
        bool fresh = true;
    };
    float dt_ = 0;
    std::unordered_map<std::uint64_t, Slide> slides_;
};

}  // namespace kest::render
