// The window module's entry: the window's frame loop (render/window.hpp).
#include "render/window_module.hpp"

extern "C" __attribute__((visibility("default"))) int kest_window_run(kest::engine::World& world,
                                                                      const kest::render::WindowOptions& options,
                                                                      std::function<bool()> keepRunning) {
    return kest::render::runWindow(world, options, std::move(keepRunning));
}
