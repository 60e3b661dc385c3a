#pragma once
// Files installed next to the running program (its modules).
#include <filesystem>

namespace kest::backends {

// `name` in the folder of the running executable; just `name` when that cannot be read.
std::filesystem::path besideExecutable(const std::filesystem::path& name);

}  // namespace kest::backends
