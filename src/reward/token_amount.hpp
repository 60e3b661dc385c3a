#pragma once
// Token amounts as the user and the server write them: decimal texts of whole tokens, one
// token being 10^18 wei. Exact throughout; floating point only where a text is rounded for
// display.
#include <optional>
#include <string>
#include <string_view>

namespace kest::reward {

// Digits, optionally a point and more digits ("10", "2.5", "0.000000000000000001"); no sign,
// exponent or blank.
bool isDecimal(std::string_view text);

// The amount in wei as decimal digits without leading zeros ("2.5" → "2500000000000000000").
// Nothing for a text that is not a decimal, has more than 18 decimals, or more than 30 whole
// digits (no account holds that much; a longer text is a mistake, not a price).
std::optional<std::string> tokensToWei(std::string_view tokens);

// -1, 0 or 1 as a is below, equal to or above b; both must be decimals.
int compareDecimals(std::string_view a, std::string_view b);

// The balance as a single-precision number rounded to a whole one, halves to even, in the
// general form of a single: "12", "14", "1.234568E+07". Nothing when not a decimal.
std::optional<std::string> roundedTokens(std::string_view balance);

}  // namespace kest::reward
