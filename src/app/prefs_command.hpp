#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/prefs.hpp"

namespace kest::app {

// `get KEY`, `set KEY VALUE`, `list`. Secret values (the session cookie, the Facebook token)
// are never printed: they show as "(hidden, N bytes)". A write that fails returns 1 with the
// reason on `err`.
int runPrefsCommand(platform::Prefs& prefs, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kest::app
