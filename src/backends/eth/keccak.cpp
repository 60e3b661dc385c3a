/*
 * Computes a 32-byte Keccak-256 digest in one call with Crypto++, using a fresh hash object each
 * time.
 */
#include "backends/eth/keccak.hpp"

#include <cryptopp/keccak.h>

namespace kest::backends::eth {

std::array<std::uint8_t, 32> keccak256(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 32> digest{};
    CryptoPP::Keccak_256 hash;
    hash.CalculateDigest(digest.data(), bytes.data(), bytes.size());
    return digest;
}

}  // namespace kest::backends::eth
