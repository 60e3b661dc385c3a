#pragma once
// Small hand-built boards for the window tests, and the choice of video driver.
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "engine/elements.hpp"
#include "engine/physics.hpp"
#include "engine/world.hpp"
#include "render/camera.hpp"
#include "render/scene_window.hpp"

namespace kest::testing {

inline constexpr int kViewWidth = 540, kViewHeight = 960;
inline constexpr float kTileHalfHeight = 0.05f;

// The X display when asked for and DISPLAY is set; else (also when it is not set, so that
// the case still runs) the offscreen driver with the software renderer, as on a machine
// without a GPU. Returns the name of the choice.
inline std::string chooseVideo(bool display) {
    if (display && std::getenv("DISPLAY") && *std::getenv("DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("SDL_RENDER_DRIVER");
        unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
        return "x11";
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);  // nor GL behind the window's pixels
    return "offscreen";
}

// A tile as the board has them: a hex prism with a collider, its title a world text child
// lying towards the back of its top face.
inline engine::SceneObject& addTile(engine::World& world, engine::Vec3 centre, engine::Color colour, const std::string& title = "") {
    auto& tile = world.create("hex");
    tile.tag = "hex";
    tile.localPosition = centre;
    auto& shape = tile.add<engine::Drawable>();
    shape.shape = engine::Shape::HexPrism;
    shape.size = {0.66f, 2 * kTileHalfHeight, 0.57f};
    shape.color = colour;
    tile.add<engine::Collider>().radius = 0.28f;
    if (!title.empty()) {
        auto& label = world.create("title", &tile);
        label.localPosition = {0, kTileHalfHeight + 0.001f, 0.12f};
        auto& text = label.add<engine::Text>();
        text.space = engine::Space::World;
        text.worldSize = 0.12f;
        text.fontSize = 1;
        text.text = title;
    }
    return tile;
}

// Where a point of the scene lands in the 540×960 view.
inline render::ScreenPoint onScreen(engine::Vec3 p) { return *render::Camera(kViewWidth, kViewHeight).project(p); }

// A point on a tile's top face, in front of its title.
inline render::ScreenPoint tileFace(engine::Vec3 centre) { return onScreen(centre + engine::Vec3{0, kTileHalfHeight, -0.12f}); }

inline engine::Text& addScreenText(engine::World& world, engine::UiRect rect, const std::string& text, float fontSize = 0.04f) {
    auto& t = world.create("text").add<engine::Text>();
    t.rect = rect;
    t.text = text;
    t.fontSize = fontSize;
    t.align = engine::Align::Left;
    return t;
}

// A press (SDL_MOUSEBUTTONDOWN) or release of the left mouse button at a window point, for
// the window's next frame.
inline void pushMouseButton(Uint32 type, render::ScreenPoint at) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(at.x);
    e.button.y = int(at.y);
    SDL_PushEvent(&e);
}

// Runs frames as the window's loop does: events, logic, drawing, showing.
inline void runFrames(engine::World& world, render::SceneWindow& window, int n) {
    for (int i = 0; i < n; ++i) {
        window.handleEvents();
        world.step(1.f / 60);
        window.draw();
        window.present();
    }
}

}  // namespace kest::testing
