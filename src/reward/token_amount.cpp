/*
 * Handles token amounts as decimal text: it checks their form, turns them into wei by joining and
 * padding digits, compares them digit by digit, and rounds them to a whole number for display. The
 * conversion and the rounding test the form first and give nothing for other texts, while the
 * comparison relies on its caller for that. The split and trimmed parts are views into the
 * caller's text, so they must not outlive it.
 */
#include "reward/token_amount.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kest::reward {
namespace {

constexpr std::size_t kDecimalsPerToken = 18;
constexpr std::size_t kMostWholeDigits = 30;

// An empty text passes too, so a caller that needs at least one digit has to test for that itself.
bool allDigits(std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

struct Parts {
    std::string_view whole, fraction;
};

// Cuts at the first point only: "1.2.3" becomes "1" and "2.3", and the point left in the fraction
// then fails the digit test in isDecimal.
Parts split(std::string_view text) {
    auto point = text.find('.');
    if (point == std::string_view::npos) return {text, {}};
    return {text.substr(0, point), text.substr(point + 1)};
}

std::string_view trimLeadingZeros(std::string_view digits) {
    auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

std::string_view trimTrailingZeros(std::string_view digits) {
    auto last = digits.find_last_not_of('0');
    return last == std::string_view::npos ? std::string_view() : digits.substr(0, last + 1);
}

// The general ("G") form of a single-precision whole number: plain below 10^7, else a mantissa
// of up to 7 significant digits without trailing zeros and a signed exponent of two digits.
std::string generalForm(float whole) {
    if (std::fabs(whole) < 1e7f) {
        char plain[32];
        std::snprintf(plain, sizeof plain, "%.0f", double(whole));
        return std::string(plain) == "-0" ? "0" : plain;
    }
    char scientific[32];
    std::snprintf(scientific, sizeof scientific, "%.6E", double(whole));
    std::string text = scientific;
    auto e = text.find('E');
    std::string mantissa = text.substr(0, e);
    // 10000000 prints as "1.000000E+07": the zeros go first, then the bare point, which leaves
    // "1E+07".
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    if (mantissa.back() == '.') mantissa.pop_back();
    return mantissa + text.substr(e);
}

}  // namespace

bool isDecimal(std::string_view text) {
    auto [whole, fraction] = split(text);
    // Split gives the same empty fraction for "5" and "5."; looking for the point again lets the
    // first pass and refuses the second.
    bool hasPoint = text.find('.') != std::string_view::npos;
    return !whole.empty() && allDigits(whole) && allDigits(fraction) && (!hasPoint || !fraction.empty());
}

std::optional<std::string> tokensToWei(std::string_view tokens) {
    if (!isDecimal(tokens)) return std::nullopt;
    auto [whole, fraction] = split(tokens);
    whole = trimLeadingZeros(whole);
    if (whole.size() > kMostWholeDigits || fraction.size() > kDecimalsPerToken) return std::nullopt;
    // "2.5" gives "2", "5" and 17 zeros. The length check above also keeps this unsigned
    // subtraction from wrapping around.
    std::string wei = std::string(whole) + std::string(fraction) + std::string(kDecimalsPerToken - fraction.size(), '0');
    // Trimmed again because an amount below one token starts with the zeros of its fraction:
    // "0.05" is "05" and 16 zeros here. An amount of zero loses every digit and becomes "0".
    std::string digits(trimLeadingZeros(wei));
    return digits.empty() ? "0" : digits;
}

int compareDecimals(std::string_view a, std::string_view b) {
    auto [aWhole, aFraction] = split(a);
    auto [bWhole, bFraction] = split(b);
    aWhole = trimLeadingZeros(aWhole);
    bWhole = trimLeadingZeros(bWhole);
    // Without leading zeros the longer whole part is the larger number, so "10" beats "9", which a
    // plain text comparison would get wrong.
    if (aWhole.size() != bWhole.size()) return aWhole.size() < bWhole.size() ? -1 : 1;
    if (int c = aWhole.compare(bWhole)) return c < 0 ? -1 : 1;
    // Makes "2.50" and "2.5" equal, and "3.0" equal to "3".
    aFraction = trimTrailingZeros(aFraction);
    bFraction = trimTrailingZeros(bFraction);
    int c = aFraction.compare(bFraction);  // digit by digit; a longer equal prefix is larger
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::optional<std::string> roundedTokens(std::string_view balance) {
    if (!isDecimal(balance)) return std::nullopt;
    float value = 0;
    auto [end, error] = std::from_chars(balance.data(), balance.data() + balance.size(), value);
    // On a range error from_chars leaves the value at 0; infinity makes the check below return
    // nothing instead of a displayed "0".
    if (error == std::errc::result_out_of_range) value = INFINITY;
    else if (error != std::errc() || end != balance.data() + balance.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    // The default rounding mode sends halves to the even neighbour.
    return generalForm(std::nearbyint(value));
}

}  // namespace kest::reward
