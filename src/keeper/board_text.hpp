#pragma once
// Text handling of the question board: trimming as the server's texts need it (Chinese texts
// often carry the full-width space) and splitting "nested" options.
#include <string>
#include <string_view>
#include <vector>

namespace kest::keeper {

// Without white space at both ends: ASCII white space and the Unicode space characters
// (no-break, en/em and the other typographic spaces, line and paragraph separators, the
// ideographic space) in UTF-8.
std::string trimmed(std::string_view text);

// The parts between every `separator`; n separators give n + 1 parts, empty ones included.
std::vector<std::string> splitAll(std::string_view text, char separator);

}  // namespace kest::keeper
