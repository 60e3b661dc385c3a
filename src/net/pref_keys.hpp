#pragma once
// Keys of the persistent preference store that the whole client shares.
#include <string_view>

namespace kest::net::prefkey {

inline constexpr std::string_view cookie = "COOKIE";          // "laravel_session=<value>"
inline constexpr std::string_view fbid = "fbid";              // Facebook user id
inline constexpr std::string_view name = "name";              // profile name
inline constexpr std::string_view email = "email";            // profile e-mail address
inline constexpr std::string_view picture = "picture";        // profile picture address
inline constexpr std::string_view mbrInfo = "mbrInfo";        // MemberInfo as JSON text
inline constexpr std::string_view retcodeLog = "retcodeLog";  // retCode of the last sign-in

}  // namespace kest::net::prefkey
