#pragma once
// Encryption of stored secrets under a key kept in a file of its own (mode 0600).
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kest::backends {

class SecretBox {
public:
    // Reads the key file, or creates it with fresh random bytes when it does not exist yet.
    // Throws std::runtime_error when the file cannot be made or read, or has the wrong size.
    explicit SecretBox(const std::filesystem::path& keyFile);
    ~SecretBox();

    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    // A format tag, a random nonce and the authenticated ciphertext.
    std::string seal(std::string_view plain) const;
    // Empty when the bytes are not something `seal` made under this key.
    std::optional<std::string> open(std::string_view sealed) const;

private:
    std::array<unsigned char, 32> key_{};
};

}  // namespace kest::backends
