/*
 * Opens the window by loading a shared object at run time and handing control to the function it
 * exports. runWindowModule picks the path, loadWindow resolves the entry, and the entry's return
 * value becomes the caller's result.
 */
#include "app/window_module.hpp"

#include <dlfcn.h>

#include <iostream>

#include "backends/system/beside_executable.hpp"
#include "engine/log.hpp"
#include "render/window_module.hpp"

namespace kest::app {
namespace {

// The module's entry, or null with the reason in `why`.
render::WindowEntry loadWindow(const std::filesystem::path& module, std::string& why) {
    // Local: SDL's and ImGui's symbols stay out of the client's own lookups.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror() may return null, and building a std::string from null is undefined, so the
        // path stands in.
        const char* error = ::dlerror();
        why = "cannot load the window module: " + std::string(error ? error : module.string());
        return nullptr;
    }
    // The handle is not closed: the returned function lives in the module, which must stay mapped
    // while it runs.
    auto entry = reinterpret_cast<render::WindowEntry>(::dlsym(handle, render::kWindowEntrySymbol));
    if (!entry) why = "the window module " + module.string() + " has no " + render::kWindowEntrySymbol;
    return entry;
}

}  // namespace

int runWindowModule(const std::filesystem::path& module, engine::World& world, const render::WindowOptions& options,
                    std::function<bool()> keepRunning) {
    const std::filesystem::path path = module.empty() ? backends::besideExecutable(render::kWindowModuleFileName) : module;
    std::string why;
    render::WindowEntry entry = loadWindow(path, why);
    if (!entry) {
        logError("window: " + why + "; the client ends (--headless runs without a window)");
        std::cerr << "kest: 無法開啟視窗，程式即將結束。請更新應用程式或呼叫技術支援。（" << why << "）\n";
        return 2;
    }
    return entry(world, options, std::move(keepRunning));
}

}  // namespace kest::app
