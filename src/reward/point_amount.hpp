#pragma once
// Token amounts of "point" rewards. The configured text is a decimal number of whole tokens;
// the payout request wants base units (10^18 a token) written out in full, computed exactly
// on the digits so that no binary fraction creeps in ("2.5" is 2500000000000000000.0).
#include <optional>
#include <string>
#include <string_view>

namespace kest::reward {

struct PointAmount {
    std::string tokens;     // the amount as read: "2.50", "10", "-1.5" (no "+", no leading zeros)
    std::string baseUnits;  // tokens × 10^18, keeping as many digits after the point as `tokens`
};

// Surrounding blanks and a leading sign are allowed around a decimal of token_amount.hpp;
// anything else (exponents, separators, empty text) is not an amount.
std::optional<PointAmount> readPointAmount(std::string_view text);

}  // namespace kest::reward
