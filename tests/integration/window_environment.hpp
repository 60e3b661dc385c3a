#pragma once
// The environment of a client window under test: its own config and data folders, the demo
// server, and the X server the test script starts when there is one, else SDL's offscreen
// driver; both with the software renderer, as on a machine without a GPU.
#include <cstdlib>
#include <map>
#include <string>

#include "child_process.hpp"
#include "demo_server.hpp"

namespace kest::testing {

// What LeakSanitizer leaves out in a client's process: the system libraries' own leaks.
inline constexpr const char* kClientLeakOptions =
    "print_suppressions=0:suppressions=" KEST_SOURCE_DIR "/tests/integration/lsan.supp";

inline std::map<std::string, std::string> windowEnvironment(const ScratchDir& dir, const DemoServer& server) {
    std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                              {"KEST_DATA_DIR", (dir.path() / "data").string()},
                                              {"KEST_SERVER", server.base()},
                                              {"KEST_GRAPH_URL", server.base() + "graph/"},
                                              {"SDL_RENDER_DRIVER", "software"},
                                              {"SDL_FRAMEBUFFER_ACCELERATION", "0"},
                                              {"LSAN_OPTIONS", kClientLeakOptions}};
    const char* display = std::getenv("DISPLAY");
    env["SDL_VIDEODRIVER"] = display && *display ? "x11" : "offscreen";
    return env;
}

}  // namespace kest::testing
