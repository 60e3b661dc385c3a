#pragma once
// The window as a module of its own, `kest-window.so`: SDL2, Dear ImGui and the render layer,
// which the client loads only when it opens a window, so that a headless run and `--version`
// load nothing of them. The module takes the engine from the program that loads it (the
// program exports the engine's symbols).
#include <functional>

#include "engine/world.hpp"
#include "render/window.hpp"

namespace kest::render {

// The module's one exported symbol, a C function that runs runWindow().
inline constexpr const char* kWindowEntrySymbol = "kest_window_run";
using WindowEntry = int (*)(engine::World& world, const WindowOptions& options, std::function<bool()> keepRunning);

// The module's file name; the client looks for it next to its executable.
inline constexpr const char* kWindowModuleFileName = "kest-window.so";

}  // namespace kest::render
