#pragma once
// The client's and the server's version texts, compared as decimal numbers.
#include <optional>
#include <string_view>

namespace kest::flow {

// A version text read as a finite decimal number with "." as the decimal point; surrounding
// blanks and a leading "+" are allowed, anything else (also "nan" and "inf") is not a number.
std::optional<double> readVersion(std::string_view text);

}  // namespace kest::flow
