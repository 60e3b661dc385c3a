#pragma once
// Storing the member record "mbrInfo", which every screen that fetches it keeps. A write the
// store refuses (a full disk) is logged with what that means; the record stored before stays.
#include <string_view>

#include "platform/prefs.hpp"

namespace kest::net {

// `who` opens the log line ("GM", "TGR", …). True when the record is stored.
bool keepMemberRecord(platform::Prefs& prefs, std::string_view text, std::string_view who);

}  // namespace kest::net
