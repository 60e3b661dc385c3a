#pragma once
// Draws ImGui's draw lists with an SDL renderer (any of SDL's back ends, including the
// software one) through SDL_RenderGeometry. A command whose texture is null is drawn
// untextured: the painter uses that for the 3-D faces, which is cheaper in software.
#include <SDL.h>
#include <imgui.h>

namespace kest::render {

class ImGuiSdlRenderer {
public:
    explicit ImGuiSdlRenderer(SDL_Renderer* renderer);
    ~ImGuiSdlRenderer();
    ImGuiSdlRenderer(const ImGuiSdlRenderer&) = delete;
    ImGuiSdlRenderer& operator=(const ImGuiSdlRenderer&) = delete;

    // Uploads the built font atlas as a texture and frees ImGui's copy of its pixels.
    bool uploadFonts();
    // Draws in logical pixels, scaled by the draw data's framebuffer scale.
    void render(const ImDrawData& data);

private:
    SDL_Renderer* renderer_;
    SDL_Texture* fontTexture_ = nullptr;
};

}  // namespace kest::render
