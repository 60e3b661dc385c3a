/*
 * Produces random text and SHA-256 digests with libsodium. Each public function first makes sure
 * the library is initialised, so callers need no setup call and may use them in any order. Nothing
 * is kept between calls.
 */
#include "secrets.hpp"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace kest::devserver {
namespace {

void ensureSodium() {
    // sodium_init is idempotent and thread-safe; a negative result means no entropy source.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string toHex(const unsigned char* bytes, std::size_t count) {
    // sodium_bin2hex also writes a closing zero byte: 2 input bytes need 5 characters, of which 4
    // remain after pop_back.
    std::string hex(count * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, count);
    hex.pop_back();
    return hex;
}

}  // namespace

std::string randomHex(std::size_t byteCount) {
    ensureSodium();
    std::vector<unsigned char> bytes(byteCount);
    randombytes_buf(bytes.data(), bytes.size());
    return toHex(bytes.data(), bytes.size());
}

// The alphabet must not be empty. randombytes_uniform avoids the bias a plain remainder would
// bring.
std::string randomText(std::string_view alphabet, std::size_t length) {
    ensureSodium();
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        text += alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
    return text;
}

std::string sha256Hex(std::string_view text) {
    ensureSodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return toHex(digest, sizeof digest);
}

}  // namespace kest::devserver
