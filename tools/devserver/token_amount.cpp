/*
 * Converts between decimal text and 128-bit integer base units, with no floating point, so no
 * digit is rounded away. Both parsers return nullopt on malformed text, and parseTokens hands its
 * whole part to parseBaseUnits; formatTokens builds both halves of its output with
 * formatBaseUnits.
 */
#include "token_amount.hpp"

#include <algorithm>

namespace kest::devserver {
namespace {

constexpr BaseUnits pow10(int exponent) {
    BaseUnits value = 1;
    for (int i = 0; i < exponent; ++i) value *= 10;
    return value;
}

constexpr BaseUnits baseUnitsPerToken = pow10(18);
constexpr BaseUnits largestAmount = pow10(30);

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<BaseUnits> parseBaseUnits(std::string_view text) {
    auto point = text.find('.');
    std::string_view whole = text.substr(0, point);
    if (whole.empty() || !std::all_of(whole.begin(), whole.end(), isDigit)) return std::nullopt;
    if (point != std::string_view::npos) {
        std::string_view fraction = text.substr(point + 1);
        if (fraction.empty() || fraction.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
    }
    BaseUnits amount = 0;
    for (char c : whole) {
        amount = amount * 10 + static_cast<BaseUnits>(c - '0');
        // Checked after each digit: amount is at most 10^30 before the next multiplication, so it
        // stays far below the 128-bit limit however long the text is.
        if (amount > largestAmount) return std::nullopt;
    }
    return amount;
}

std::optional<BaseUnits> parseTokens(std::string_view text) {
    auto point = text.find('.');
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (fraction.size() > 18 || (point != std::string_view::npos && fraction.empty()) ||
        !std::all_of(fraction.begin(), fraction.end(), isDigit))
        return std::nullopt;
    auto whole = parseBaseUnits(text.substr(0, point));
    if (!whole || *whole > largestAmount / baseUnitsPerToken) return std::nullopt;
    BaseUnits fractionUnits = 0;
    for (char c : fraction) fractionUnits = fractionUnits * 10 + static_cast<BaseUnits>(c - '0');
    // Scales the fraction by its missing digits: "2.5" gives 2 * 10^18 + 5 * 10^17.
    return *whole * baseUnitsPerToken + fractionUnits * pow10(18 - static_cast<int>(fraction.size()));
}

std::string formatBaseUnits(BaseUnits amount) {
    std::string digits;
    // The body runs before the test so that zero yields "0", not an empty string.
    do {
        digits += static_cast<char>('0' + static_cast<int>(amount % 10));
        amount /= 10;
    } while (amount != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string formatTokens(BaseUnits amount) {
    std::string text = formatBaseUnits(amount / baseUnitsPerToken);
    BaseUnits fraction = amount % baseUnitsPerToken;
    if (fraction == 0) return text;
    std::string fractionDigits = formatBaseUnits(fraction);
    // Restores leading zeros lost in the integer: 5 * 10^16 has 17 digits, is padded to 18 and
    // trims to "05".
    fractionDigits.insert(0, 18 - fractionDigits.size(), '0');
    fractionDigits.erase(fractionDigits.find_last_not_of('0') + 1);
    return text + "." + fractionDigits;
}

}  // namespace kest::devserver
