#pragma once
#include <string>

#include <SDL.h>

namespace kest::render {

// Writes the renderer's whole back buffer (in drawable pixels) as an RGBA PNG.
bool writeScreenshot(SDL_Renderer* renderer, const std::string& path);

}  // namespace kest::render
