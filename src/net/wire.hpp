#pragma once
// The bytes of a request as the activity server expects them.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kest::net {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded, pairs in order as name=value joined by "&". A space is
// "%20" (not "+"); control bytes, bytes above 0x7E and the characters @&;:<>=?"'/\!#%+$,{}|^[]`
// are "%" + two lower-case hex digits; every other byte stands for itself.
std::string formEncode(const FormPairs& pairs);

// Makes an address sendable: space, control bytes, non-ASCII bytes (UTF-8) and "<>\^`{|}
// become "%" + two upper-case hex digits, while reserved characters such as / ? & = : # stay.
// An address holding a "%" is taken as already escaped and returned unchanged.
std::string escapeAddress(std::string_view url);

}  // namespace kest::net
