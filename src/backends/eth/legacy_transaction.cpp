#include "backends/eth/legacy_transaction.hpp"

#include "backends/eth/keccak.hpp"
#include "backends/eth/rlp.hpp"

namespace kest::backends::eth {
std::array<std::uint8_t, 32> signingHash(const LegacyTransaction& tx) {
    Bytes payload = rlp::list({rlp::integer(tx.nonce), rlp::integer(tx.gasPrice), rlp::integer(tx.gasLimit),
                               rlp::string(tx.to), rlp::integer(tx.value), rlp::string(tx.data),
                               rlp::integer(u256(tx.chainId)), rlp::integer(U256{}), rlp::integer(U256{})});
    return keccak256(payload);
}

Bytes encodeSigned(const LegacyTransaction& tx, const RecoverableSignature& signature) {
    // chainId is below 2^62 (see the JSON-RPC layer), so v fits in 64 bits.
    std::uint64_t v = static_cast<std::uint64_t>(signature.recoveryId) + tx.chainId * 2 + 35;
    // r and s are integers: a signature whose r or s starts with a zero byte loses it here.
    return rlp::list({rlp::integer(tx.nonce), rlp::integer(tx.gasPrice), rlp::integer(tx.gasLimit),
                      rlp::string(tx.to), rlp::integer(tx.value), rlp::string(tx.data), rlp::integer(u256(v)),
                      rlp::integer(signature.r), rlp::integer(signature.s)});
}

std::optional<Bytes> signTransaction(const LegacyTransaction& tx, const std::array<std::uint8_t, 32>& privateKey) {
    auto signature = signHash(signingHash(tx), privateKey);
    if (!signature) return std::nullopt;
    return encodeSigned(tx, *signature);
}

}  // namespace kest::backends::eth
