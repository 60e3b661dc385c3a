/*
 * Converts between bytes, hex, decimal text and 256-bit numbers held as 32 bytes, most significant
 * first. Number parsers build the value digit by digit with multiplyAdd, and toDecimal takes it
 * apart again with divide. Parsers return nullopt on bad or overflowing input instead of a partial
 * result.
 */
#include "backends/eth/bytes.hpp"

#include <algorithm>

namespace kest::backends::eth {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view withoutPrefix(std::string_view text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    return text;
}

// value = value * factor + add; false on overflow.
bool multiplyAdd(U256& value, unsigned factor, unsigned add) {
    // Works from the last byte up, like multiplication on paper: 25 * 10 + 6 gives 256 in byte 31,
    // which stores 0 and carries 1 into byte 30. A carry left after byte 0 means the result needs
    // more than 256 bits, and value then holds only its low 256 bits.
    unsigned carry = add;
    for (int i = 31; i >= 0; --i) {
        unsigned product = value[i] * factor + carry;
        value[i] = static_cast<std::uint8_t>(product & 0xff);
        carry = product >> 8;
    }
    return carry == 0;
}

// value = value / divisor; returns the remainder.
unsigned divide(U256& value, unsigned divisor) {
    unsigned remainder = 0;
    for (auto& byte : value) {
        // The remainder is below divisor, so the quotient fits a byte. For 256 / 10, byte 30
        // leaves remainder 1, then byte 31 sees 256 and yields 25, remainder 6.
        unsigned current = (remainder << 8) | byte;
        byte = static_cast<std::uint8_t>(current / divisor);
        remainder = current % divisor;
    }
    return remainder;
}

bool isZero(const U256& value) {
    return std::all_of(value.begin(), value.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::optional<Bytes> fromHex(std::string_view text) {
    text = withoutPrefix(text);
    // Two digits make a byte, so an odd count is refused; empty text, or a bare prefix, gives
    // empty bytes.
    if (text.size() % 2 != 0) return std::nullopt;
    Bytes out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int high = hexValue(text[2 * i]), low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return out;
}

U256 u256(std::uint64_t value) {
    U256 out{};
    for (int i = 31; i >= 24; --i, value >>= 8) out[i] = static_cast<std::uint8_t>(value & 0xff);
    return out;
}

std::optional<U256> u256FromDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    U256 value{};
    for (char c : text) {
        if (c < '0' || c > '9' || !multiplyAdd(value, 10, unsigned(c - '0'))) return std::nullopt;
    }
    return value;
}

std::optional<U256> u256FromQuantity(std::string_view text) {
    if (!text.starts_with("0x")) return std::nullopt;
    text.remove_prefix(2);
    // 64 hex digits are exactly 256 bits, so multiplyAdd cannot overflow below.
    if (text.empty() || text.size() > 64) return std::nullopt;
    U256 value{};
    for (char c : text) {
        int digit = hexValue(c);
        if (digit < 0 || !multiplyAdd(value, 16, unsigned(digit))) return std::nullopt;
    }
    return value;
}

std::string toDecimal(const U256& value) {
    U256 rest = value;
    std::string digits;
    // Digits come out lowest first, and the body runs once even for zero, which gives "0".
    do {
        digits += static_cast<char>('0' + divide(rest, 10));
    } while (!isZero(rest));
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string toQuantity(const U256& value) {
    std::string digits = toHex(value);
    auto first = digits.find_first_not_of('0');
    return "0x" + (first == std::string::npos ? std::string("0") : digits.substr(first));
}

std::span<const std::uint8_t> minimalBytes(const U256& value) {
    std::size_t first = 0;
    while (first < value.size() && value[first] == 0) ++first;
    // The span points into value, so value must outlive it; zero gives an empty span.
    return std::span<const std::uint8_t>(value).subspan(first);
}

std::optional<std::uint64_t> toUint64(const U256& value) {
    auto bytes = minimalBytes(value);
    if (bytes.size() > 8) return std::nullopt;
    std::uint64_t out = 0;
    for (auto b : bytes) out = out << 8 | b;
    return out;
}

}  // namespace kest::backends::eth
