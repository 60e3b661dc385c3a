/*
 * Reads, stores or lists preferences, with both printing paths going through one filter that masks
 * secrets. Any verb other than "get" and "set" lists; "get" needs one operand after it and "set"
 * two.
 */
#include "app/prefs_command.hpp"

#include <ostream>

#include "net/pref_keys.hpp"

namespace kest::app {
namespace {

bool isSecret(const std::string& key) { return key == net::prefkey::cookie || key == "fbToken"; }

// An empty secret is shown as empty, so an unset one can be told from a hidden one; a value of 5
// bytes shows as "(hidden, 5 bytes)".
std::string shown(const std::string& key, const std::string& value) {
    if (!isSecret(key) || value.empty()) return value;
    return "(hidden, " + std::to_string(value.size()) + " bytes)";
}

}  // namespace

int runPrefsCommand(platform::Prefs& prefs, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args[0] == "get") {
        out << shown(args[1], prefs.get(args[1])) << "\n";
    } else if (args[0] == "set") {
        if (auto written = prefs.set(args[1], args[2]); !written) {
            // Names the key but not the value, which may be a secret.
            err << "kest: cannot store " << args[1] << ": " << written.error << "\n";
            return 1;
        }
    } else {
        for (const auto& key : prefs.keys()) out << key << "=" << shown(key, prefs.get(key)) << "\n";
    }
    return 0;
}

}  // namespace kest::app
