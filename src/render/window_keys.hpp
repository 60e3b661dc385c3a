#pragma once
// The window's keys: presses go to the world's keyboard focus, except what ImGui edits (a
// text field being typed in takes its own keys, an open list closes on Escape); the focus is
// outlined, and typing follows the focus into and out of text fields.
#include <SDL.h>

#include "engine/world.hpp"
#include "render/scene_painter.hpp"

namespace kest::render {

class WindowKeys {
public:
    // Before the frame, for every SDL event.
    void event(const SDL_Event& e, engine::Input& input);
    // Inside ImGui's frame, before painting.
    void frame(engine::World& world, ScenePainter& painter);

private:
    bool closeLists_ = false;
};

}  // namespace kest::render
