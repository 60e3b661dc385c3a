#pragma once
// Opens the window through the window module (render/window_module.hpp), loaded only now.
#include <filesystem>
#include <functional>

#include "engine/world.hpp"
#include "render/window.hpp"

namespace kest::app {

// Runs the window as render::runWindow does. Without the module (empty `module`: the one next
// to the executable) it says so on stderr and in the log and returns non-zero.
int runWindowModule(const std::filesystem::path& module, engine::World& world, const render::WindowOptions& options,
                    std::function<bool()> keepRunning);

}  // namespace kest::app
