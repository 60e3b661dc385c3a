#include "backends/system/xdg_paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kest::backends {
namespace {

constexpr const char* kAppFolder = "kest";

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Without HOME, the account's own entry still names it.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

// The XDG rules make a relative value invalid, so it is ignored like an unset one.
std::filesystem::path baseFolder(const char* variable, const std::filesystem::path& fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path path(value);
        if (path.is_absolute()) return path;
    }
    return homeFolder() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path xdgDataHome() { return baseFolder("XDG_DATA_HOME", ".local/share") / kAppFolder; }

std::filesystem::path xdgConfigHome() { return baseFolder("XDG_CONFIG_HOME", ".config") / kAppFolder; }

}  // namespace kest::backends
