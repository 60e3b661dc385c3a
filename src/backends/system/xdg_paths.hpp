#pragma once
// The user's data and configuration folders for kest, by the XDG base directory rules.
#include <filesystem>

namespace kest::backends {

// "$XDG_DATA_HOME/kest", or "$HOME/.local/share/kest" when that is unset, empty or relative.
std::filesystem::path xdgDataHome();
// "$XDG_CONFIG_HOME/kest", or "$HOME/.config/kest" likewise.
std::filesystem::path xdgConfigHome();

}  // namespace kest::backends
