#pragma once
// Account addresses: the last 20 bytes of the public key's Keccak-256, written with the
// mixed-case checksum.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backends/eth/secp256k1_keys.hpp"

namespace kest::backends::eth {

using Address = std::array<std::uint8_t, 20>;

Address addressOfPublicKey(const PublicKey& key);
// "0x" + 40 hex digits, a letter upper case where the matching nibble of the Keccak-256 of
// the lowercase digits is 8 or more.
std::string checksummed(const Address& address);
// "0x" + 40 hex digits, all lowercase, all uppercase, or mixed with a correct checksum.
std::optional<Address> parseAddress(std::string_view text);

}  // namespace kest::backends::eth
