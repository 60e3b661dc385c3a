#pragma once
// Answers are read as UTF-8 leniently: one bad byte in one name must not make the whole answer
// unreadable.
#include <string>
#include <string_view>

namespace kest::net {

// `text` with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed part,
// as decoders commonly do). Well-formed text comes back unchanged.
std::string lenientUtf8(std::string_view text);

}  // namespace kest::net
