#pragma once
// Random values for session cookies, device codes and tokens, and the one-way
// digest under which session values are kept on disk.
#include <cstddef>
#include <string>
#include <string_view>

namespace kest::devserver {

// `byteCount` random bytes written as lower-case hexadecimal.
std::string randomHex(std::size_t byteCount);

// `length` characters drawn uniformly from `alphabet`.
std::string randomText(std::string_view alphabet, std::size_t length);

// SHA-256 of `text` in lower-case hexadecimal.
std::string sha256Hex(std::string_view text);

}  // namespace kest::devserver
