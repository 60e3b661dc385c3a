/*
 * Derives account addresses from public keys and converts them to and from text. Parsing a
 * mixed-case address writes the decoded bytes out again with checksummed() and compares the two
 * texts, so both directions share one checksum rule.
 */
#include "backends/eth/address.hpp"

#include <algorithm>
#include <cctype>

#include "backends/eth/bytes.hpp"
#include "backends/eth/keccak.hpp"

namespace kest::backends::eth {

Address addressOfPublicKey(const PublicKey& key) {
    auto digest = keccak256(key);
    Address out;
    std::copy(digest.end() - 20, digest.end(), out.begin());
    return out;
}

std::string checksummed(const Address& address) {
    std::string digits = toHex(address);
    auto hash = keccak256(std::span(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Each hash byte covers two digits, high half first: digit 4 uses the top four bits of
        // hash[2], digit 5 the low four. Decimal digits pass through toupper unchanged.
        int nibble = i % 2 == 0 ? hash[i / 2] >> 4 : hash[i / 2] & 15;
        if (nibble >= 8) digits[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[i])));
    }
    return "0x" + digits;
}

std::optional<Address> parseAddress(std::string_view text) {
    // The x of the prefix must be lower case.
    if (text.size() != 42 || !text.starts_with("0x")) return std::nullopt;
    auto bytes = fromHex(text.substr(2));
    if (!bytes) return std::nullopt;
    Address out;
    std::copy(bytes->begin(), bytes->end(), out.begin());
    auto digits = text.substr(2);
    bool hasLower = std::any_of(digits.begin(), digits.end(), [](char c) { return c >= 'a' && c <= 'f'; });
    bool hasUpper = std::any_of(digits.begin(), digits.end(), [](char c) { return c >= 'A' && c <= 'F'; });
    // A mixed-case address carries a checksum; a wrong one means a mistyped or damaged address.
    if (hasLower && hasUpper && checksummed(out) != text) return std::nullopt;
    return out;
}

}  // namespace kest::backends::eth
