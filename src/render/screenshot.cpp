#include "render/screenshot.hpp"

#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC  // private to this file: ImGui's stb library exports its own copy
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <cstdio>

#include "engine/log.hpp"

namespace kest::render {

bool writeScreenshot(SDL_Renderer* renderer, const std::string& path) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 4);
    // ABGR8888 as a packed value is R, G, B, A in memory: the byte order PNG wants.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), w * 4) != 0) {
        logError(std::string("window: cannot read the pixels for the screenshot: ") + SDL_GetError());
        return false;
    }
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // the window is opaque
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        logError("window: cannot write the screenshot " + path);
        return false;
    }
    auto sink = [](void* file, void* data, int size) { std::fwrite(data, 1, std::size_t(size), static_cast<std::FILE*>(file)); };
    bool ok = stbi_write_png_to_func(sink, out, w, h, 4, pixels.data(), w * 4) != 0;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) logError("window: cannot write the screenshot " + path);
    else logLine("window: screenshot " + path);
    return ok;
}

}  // namespace kest::render
