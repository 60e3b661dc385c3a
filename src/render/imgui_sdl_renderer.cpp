/*
 * Turns ImGui's draw data into SDL geometry calls, one for each command that is neither a callback
 * nor clipped away. uploadFonts hands the atlas its texture id, so it has to run after each
 * rebuild of the atlas and before text from it is rendered. The SDL renderer is borrowed and only
 * the font texture is owned, so this object must go while both that renderer and ImGui's context
 * still exist.
 */
#include "render/imgui_sdl_renderer.hpp"

#include <algorithm>
#include <cmath>

namespace kest::render {

ImGuiSdlRenderer::ImGuiSdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "kest_sdl_geometry";
    // Long draw lists (a thousand tiles) go past 16-bit indices; commands then carry offsets.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
}

ImGuiSdlRenderer::~ImGuiSdlRenderer() {
    if (fontTexture_) SDL_DestroyTexture(fontTexture_);
    ImGui::GetIO().Fonts->SetTexID(nullptr);
}

bool ImGuiSdlRenderer::uploadFonts() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    if (fontTexture_) SDL_DestroyTexture(fontTexture_);
    // SDL names this format from the highest byte down, so on a little-endian machine the bytes in
    // memory run R, G, B, A, as ImGui delivers them.
    fontTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!fontTexture_) return false;
    SDL_UpdateTexture(fontTexture_, nullptr, pixels, width * 4);
    SDL_SetTextureBlendMode(fontTexture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(fontTexture_, SDL_ScaleModeLinear);
    atlas.SetTexID(fontTexture_);
    // `pixels` points into the atlas's own buffer, so it may be freed only after SDL_UpdateTexture
    // has copied it.
    atlas.ClearTexData();
    return true;
}

void ImGuiSdlRenderer::render(const ImDrawData& data) {
    const ImVec2 scale = data.FramebufferScale;
    // A display without area, such as a minimised window, leaves before any renderer state is
    // touched.
    if (data.DisplaySize.x * scale.x <= 0 || data.DisplaySize.y * scale.y <= 0) return;
    // SDL applies this scale to vertices and clip rectangles alike, so the loop below can stay in
    // logical pixels.
    SDL_RenderSetScale(renderer_, scale.x, scale.y);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const ImVec2 origin = data.DisplayPos;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        const ImDrawVert* vertices = list.VtxBuffer.Data;
        const ImDrawIdx* indices = list.IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                cmd.UserCallback(&list, &cmd);
                continue;
            }
            const float x0 = std::max(cmd.ClipRect.x - origin.x, 0.f), y0 = std::max(cmd.ClipRect.y - origin.y, 0.f);
            const float x1 = std::min(cmd.ClipRect.z - origin.x, data.DisplaySize.x);
            const float y1 = std::min(cmd.ClipRect.w - origin.y, data.DisplaySize.y);
            if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
            SDL_Rect clip{int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1 - x0)), int(std::ceil(y1 - y0))};
            SDL_RenderSetClipRect(renderer_, &clip);
            // A command's indices count from its VtxOffset, so the vertex pointer moves there and
            // the count is what remains: of 70000 vertices with an offset of 65000, 5000 are
            // passed.
            const ImDrawVert* v = vertices + cmd.VtxOffset;
            const int count = list.VtxBuffer.Size - int(cmd.VtxOffset);
            // ImDrawVert packs colours as R, G, B, A bytes, the layout of SDL_Color.
            SDL_RenderGeometryRaw(renderer_, static_cast<SDL_Texture*>(cmd.GetTexID()), &v->pos.x, sizeof(ImDrawVert),
                                  reinterpret_cast<const SDL_Color*>(&v->col), sizeof(ImDrawVert), &v->uv.x,
                                  sizeof(ImDrawVert), count, indices + cmd.IdxOffset, int(cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }
    // Both settings outlast the call, so they are put back for whatever is drawn next with this
    // renderer.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderSetScale(renderer_, 1, 1);
}

}  // namespace kest::render
