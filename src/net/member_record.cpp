/*
 * Hands the text to the preference store unparsed and returns the store's result as a bool, so
 * callers need not log a failure.
 */
#include "net/member_record.hpp"

#include <string>

#include "engine/log.hpp"
#include "net/pref_keys.hpp"

namespace kest::net {

bool keepMemberRecord(platform::Prefs& prefs, std::string_view text, std::string_view who) {
    auto kept = prefs.set(prefkey::mbrInfo, text);
    if (!kept) logError(std::string(who) + ": the member record could not be kept: " + kept.error + "; the stored one stays");
    return bool(kept);
}

}  // namespace kest::net
