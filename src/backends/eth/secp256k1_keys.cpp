/*
 * Derives public keys and makes recoverable signatures with libsecp256k1. Both functions go
 * through one shared context, which is built on first use, and both return nothing when the
 * library rejects the key.
 */
#include "backends/eth/secp256k1_keys.hpp"

#include <secp256k1.h>
#include <secp256k1_recovery.h>
#include <sodium.h>

#include <stdexcept>

namespace kest::backends::eth {
namespace {

// Blinded once with fresh randomness against side channels; read-only afterwards.
const secp256k1_context* context() {
    // A function-local static is initialized by one thread while others wait. If the setup throws,
    // the next call tries it again.
    static secp256k1_context* const ctx = [] {
        // sodium_init returns 1 when it has already run, so only a negative value is a failure. It
        // must come before randombytes_buf.
        if (sodium_init() < 0) throw std::runtime_error("eth: cannot set up libsodium");
        secp256k1_context* c = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
        unsigned char seed[32];
        randombytes_buf(seed, sizeof seed);
        if (!c || !secp256k1_context_randomize(c, seed)) throw std::runtime_error("eth: cannot set up secp256k1");
        sodium_memzero(seed, sizeof seed);
        return c;
    }();
    return ctx;
}

}  // namespace

std::optional<PublicKey> publicKeyOf(const std::array<std::uint8_t, 32>& privateKey) {
    secp256k1_pubkey key;
    if (!secp256k1_ec_pubkey_create(context(), &key, privateKey.data())) return std::nullopt;
    unsigned char serialized[65];
    size_t length = sizeof serialized;
    // The uncompressed form is 65 bytes: the 0x04 marker, then x and y. The copy below starts at
    // byte 1 to drop the marker.
    secp256k1_ec_pubkey_serialize(context(), serialized, &length, &key, SECP256K1_EC_UNCOMPRESSED);
    PublicKey out;
    std::copy(serialized + 1, serialized + 65, out.begin());
    return out;
}

std::optional<RecoverableSignature> signHash(const std::array<std::uint8_t, 32>& hash,
                                             const std::array<std::uint8_t, 32>& privateKey) {
    secp256k1_ecdsa_recoverable_signature signature;
    if (!secp256k1_ecdsa_sign_recoverable(context(), &signature, hash.data(), privateKey.data(), nullptr, nullptr))
        return std::nullopt;
    unsigned char compact[64];
    RecoverableSignature out;
    // The compact form is r followed by s, 32 bytes each, with the recovery id returned
    // separately.
    secp256k1_ecdsa_recoverable_signature_serialize_compact(context(), compact, &out.recoveryId, &signature);
    std::copy(compact, compact + 32, out.r.begin());
    std::copy(compact + 32, compact + 64, out.s.begin());
    return out;
}

}  // namespace kest::backends::eth
