/*
 * Resolves a name against the running program's folder, which Linux exposes through the
 * /proc/self/exe link.
 */
#include "backends/system/beside_executable.hpp"

namespace kest::backends {

std::filesystem::path besideExecutable(const std::filesystem::path& name) {
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? name : executable.parent_path() / name;
}

}  // namespace kest::backends
