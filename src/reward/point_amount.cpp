/*
 * Reads a decimal text into whole tokens and base units by moving digits inside strings, so no
 * number type limits size or precision. readPointAmount strips blanks and one sign, has isDecimal
 * judge the rest, and builds both texts from the same whole and fraction parts.
 */
#include "reward/point_amount.hpp"

#include "reward/token_amount.hpp"

namespace kest::reward {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Drops leading zeros of a whole-number part, keeping one digit.
std::string withoutLeadingZeros(std::string_view digits) {
    // "007" gives "7"; "000" has no other digit and gives "0".
    auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string("0") : std::string(digits.substr(first));
}

}  // namespace

std::optional<PointAmount> readPointAmount(std::string_view text) {
    text = trimmed(text);
    std::string sign;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-') sign = "-";
        text.remove_prefix(1);
    }
    if (!isDecimal(text)) return std::nullopt;
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);

    PointAmount amount;
    amount.tokens = sign + withoutLeadingZeros(whole) + (fraction.empty() ? "" : "." + std::string(fraction));

    // Every digit moved 18 places up: the point then stands as far from the right end as the
    // fraction was long.
    std::string shifted = std::string(whole) + std::string(fraction) + std::string(18, '0');
    // For "2.5", shifted is "25" and 18 zeros, 20 digits; 20 - 1 = 19 stand before the point,
    // giving 2500000000000000000 and ".0". For "0.05" the first 19 of 21 digits start with "005",
    // so the leading zeros must go again.
    const std::size_t wholeDigits = shifted.size() - fraction.size();
    amount.baseUnits = sign + withoutLeadingZeros(std::string_view(shifted).substr(0, wholeDigits));
    if (!fraction.empty()) amount.baseUnits += "." + shifted.substr(wholeDigits);
    return amount;
}

}  // namespace kest::reward
