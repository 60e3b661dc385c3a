#pragma once
// The survey's answers as the server reads them: a JSON array of strings written as
// ["2", "1", "very good"] (one comma and one space between elements). The text is always
// valid JSON, whatever bytes an answer holds.
#include <string>
#include <string_view>
#include <vector>

namespace kest::keeper {

// A JSON string: between double quotes, with \" \\ \n \r \t \b \f, other control characters
// as \u00xx (lower-case hex), non-ASCII as raw UTF-8, and each byte that is not part of a
// well-formed UTF-8 character as U+FFFD.
std::string jsonString(std::string_view text);

std::string answersText(const std::vector<std::string>& answers);

}  // namespace kest::keeper
