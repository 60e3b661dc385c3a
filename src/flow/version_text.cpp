/*
 * Trims a version text and accepts it only if all that remains is one finite number.
 */
#include "flow/version_text.hpp"

#include <charconv>
#include <cmath>

namespace kest::flow {

std::optional<double> readVersion(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    // The fixed format takes no exponent: "1.25" is read whole, but "1e2" and "1.2.3" leave
    // characters over and give no value.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;  // from_chars also reads "nan" and "inf"
    return value;
}

}  // namespace kest::flow
