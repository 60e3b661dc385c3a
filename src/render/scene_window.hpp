#pragma once
// One open window with its renderer and ImGui context, drawing a world frame by frame. The
// frame loop of `runWindow` and the probes drive it: handleEvents, step the world, draw,
// (screenshot,) present.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>

#include "engine/world.hpp"
#include "render/frame_record.hpp"
#include "render/glyph_font.hpp"
#include "render/imgui_sdl_renderer.hpp"
#include "render/picture_textures.hpp"
#include "render/scene_painter.hpp"
#include "render/window.hpp"
#include "render/window_keys.hpp"

struct ImGuiContext;

namespace kest::render {

class SceneWindow {
public:
    // Null, with a log line, when SDL cannot open a window or a renderer.
    static std::unique_ptr<SceneWindow> open(engine::World& world, const WindowOptions& options);
    ~SceneWindow();
    SceneWindow(const SceneWindow&) = delete;
    SceneWindow& operator=(const SceneWindow&) = delete;

    // Hands SDL's events to ImGui and the pointer to the world; false once the window is closed.
    bool handleEvents();
    // Paints the world as it stands; into the back buffer only when it differs from the frame
    // shown last (or the window asked to be drawn again).
    void draw();
    // Writes the frame (after `draw`, before `present`) as a PNG, and beside it (its name and
    // ".texts") the record of the texts drawn (see DrawnTexts::write).
    bool saveScreenshot(const std::string& path);
    // Shows the frame when `draw` drew one.
    void present();
    bool frameChanged() const { return drawn_; }
    // Frames shown since the window opened.
    std::uint64_t presents() const { return presents_; }

    float width() const;   // logical pixels
    float height() const;
    HostWindow host() const;
    std::size_t liveParticles() const { return painter_.liveParticles(); }
    // The texts of the frame last drawn: where, in what colour, whether complete.
    const DrawnTexts& drawnTexts() const { return painter_.drawnTexts(); }

private:
    SceneWindow(engine::World& world, SDL_Window* window, SDL_Renderer* renderer, const WindowOptions& options);
    void render();
    void pointerEvent(const SDL_Event& e);
    void updateTextInput(const std::optional<Box>& editedField);

    engine::World& world_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    ImGuiContext* imgui_;
    std::optional<SDL_FingerID> finger_;  // the touch that drives the pointer
    bool pointerToWorld_ = false;         // the press went to the world, so does its release
    std::unique_ptr<ImGuiSdlRenderer> imguiRenderer_;
    std::unique_ptr<GlyphFont> font_;
    std::unique_ptr<PictureTextures> textures_;
    ScenePainter painter_;
    FrameRecord lastFrame_;
    bool drawn_ = false;  // the back buffer holds this frame
    std::uint64_t presents_ = 0;
    WindowKeys keys_;
};

}  // namespace kest::render
