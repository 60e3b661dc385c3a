#pragma once
// Keys pressed as the window hands them to the world: one a frame.
#include <initializer_list>
#include <string>

#include "engine/world.hpp"

namespace kest::testing {

inline void pressKeys(engine::World& world, std::initializer_list<engine::KeyPress> keys) {
    for (const engine::KeyPress& k : keys) {
        world.input().keyPress(k);
        world.step(1.f / 60);
    }
}

// The name of the object the keyboard's focus is on, or "" when none.
inline std::string focusedName(engine::World& world) {
    auto* o = world.keyboardFocus().focused();
    return o ? o->name : std::string();
}

}  // namespace kest::testing
