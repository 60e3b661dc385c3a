#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/prefs.hpp"

namespace kest::app {

// `get KEY`, `set KEY VALUE`, `list`. Secret values (the session cookie, the Facebook token)
// are never printed: they show as "(hidden, N bytes)".
int runPrefsCommand(platform::Prefs& prefs, const std::vector<std::string>& args, std::ostream& out);

}  // namespace kest::app
