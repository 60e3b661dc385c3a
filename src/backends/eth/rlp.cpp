/*
 * Encodes byte strings, integers and lists as RLP. Items are encoded first, then joined by list,
 * which only adds a prefix for their total length.
 */
#include "backends/eth/rlp.hpp"

namespace kest::backends::eth::rlp {
namespace {

// Short form: offset + length; long form: offset + 55 + the length's byte count, then the length.
void appendPrefix(Bytes& out, std::size_t length, std::uint8_t offset) {
    if (length <= 55) {
        out.push_back(static_cast<std::uint8_t>(offset + length));
        return;
    }
    Bytes lengthBytes;
    // Builds the length big-endian without leading zeros: 1024 gives 04 00, so a string of that
    // size starts with b9 04 00 (0x80 + 55 + 2 = 0xb9).
    for (std::size_t rest = length; rest != 0; rest >>= 8) lengthBytes.insert(lengthBytes.begin(), std::uint8_t(rest & 0xff));
    out.push_back(static_cast<std::uint8_t>(offset + 55 + lengthBytes.size()));
    out.insert(out.end(), lengthBytes.begin(), lengthBytes.end());
}

}  // namespace

Bytes string(std::span<const std::uint8_t> bytes) {
    // 0x7f stays one byte, while 0x80 needs a prefix and becomes 81 80.
    if (bytes.size() == 1 && bytes[0] < 0x80) return {bytes[0]};
    Bytes out;
    appendPrefix(out, bytes.size(), 0x80);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

Bytes integer(const U256& value) { return string(minimalBytes(value)); }

Bytes list(std::initializer_list<Bytes> items) {
    std::size_t length = 0;
    for (const auto& item : items) length += item.size();
    Bytes out;
    appendPrefix(out, length, 0xc0);
    for (const auto& item : items) out.insert(out.end(), item.begin(), item.end());
    return out;
}

}  // namespace kest::backends::eth::rlp
