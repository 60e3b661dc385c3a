#pragma once
// Legacy (type 0) transactions with replay protection by chain id: the hash to sign is that of
// (nonce, gasPrice, gas, to, value, data, chainId, 0, 0); the signed form puts
// v = recovery id + chainId * 2 + 35, r and s in place of the last three.
#include "backends/eth/address.hpp"
#include "backends/eth/bytes.hpp"
#include "backends/eth/secp256k1_keys.hpp"

namespace kest::backends::eth {

struct LegacyTransaction {
    U256 nonce{};
    U256 gasPrice{};
    U256 gasLimit{};
    Address to{};
    U256 value{};
    Bytes data;
    std::uint64_t chainId = 1;
};

std::array<std::uint8_t, 32> signingHash(const LegacyTransaction& tx);
Bytes encodeSigned(const LegacyTransaction& tx, const RecoverableSignature& signature);
// The signed bytes, ready for eth_sendRawTransaction; nothing for an invalid key.
std::optional<Bytes> signTransaction(const LegacyTransaction& tx, const std::array<std::uint8_t, 32>& privateKey);

}  // namespace kest::backends::eth
