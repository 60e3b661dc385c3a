#pragma once
// Byte strings, hex texts and 256-bit unsigned quantities (big-endian), as the chain writes them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kest::backends::eth {

using Bytes = std::vector<std::uint8_t>;
using U256 = std::array<std::uint8_t, 32>;  // most significant byte first

// Lowercase, two digits a byte, no prefix.
std::string toHex(std::span<const std::uint8_t> bytes);
// An even number of hex digits, with or without "0x"; nothing for anything else.
std::optional<Bytes> fromHex(std::string_view text);

U256 u256(std::uint64_t value);
// Decimal digits only (no sign, point or blank); nothing when empty or past 2^256 - 1.
std::optional<U256> u256FromDecimal(std::string_view text);
// A JSON-RPC quantity: "0x" and 1 to 64 hex digits.
std::optional<U256> u256FromQuantity(std::string_view text);
std::string toDecimal(const U256& value);
// "0x" and the digits without leading zeros ("0x0" for zero), as JSON-RPC wants quantities.
std::string toQuantity(const U256& value);
// The value's bytes without leading zero bytes (empty for zero), as RLP wants integers.
std::span<const std::uint8_t> minimalBytes(const U256& value);
// Values that fit, else nothing.
std::optional<std::uint64_t> toUint64(const U256& value);

}  // namespace kest::backends::eth
