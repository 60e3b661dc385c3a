#pragma once
// secp256k1 keys and recoverable signatures. One context, made once; its use is thread-safe.
#include <array>
#include <cstdint>
#include <optional>

namespace kest::backends::eth {

using PublicKey = std::array<std::uint8_t, 64>;  // uncompressed, without the 0x04 prefix

struct RecoverableSignature {
    std::array<std::uint8_t, 32> r{}, s{};
    int recoveryId = 0;  // 0 or 1
};

// Nothing when the key is zero or not below the curve order.
std::optional<PublicKey> publicKeyOf(const std::array<std::uint8_t, 32>& privateKey);
// Deterministic (RFC 6979) signature of a 32-byte hash, with low s.
std::optional<RecoverableSignature> signHash(const std::array<std::uint8_t, 32>& hash,
                                             const std::array<std::uint8_t, 32>& privateKey);

}  // namespace kest::backends::eth
