#pragma once
// Token amounts: the client pays out in base units (10^18 per token) and reads
// balances back in whole tokens.
#include <optional>
#include <string>
#include <string_view>

namespace kest::devserver {

using BaseUnits = unsigned __int128;

// Reads a payout amount: decimal digits, optionally followed by a point and zeros
// only (the client writes 2.5 tokens as "2500000000000000000.0"). Fractions of a
// base unit, signs, exponents and amounts above 10^30 base units are refused.
std::optional<BaseUnits> parseBaseUnits(std::string_view text);

// Reads a reward's token amount such as "10" or "2.5" into base units; at most
// 18 digits after the point.
std::optional<BaseUnits> parseTokens(std::string_view text);

std::string formatBaseUnits(BaseUnits amount);

// Whole tokens as a decimal number without trailing zeros: "12.5", "10", "0".
std::string formatTokens(BaseUnits amount);

}  // namespace kest::devserver
