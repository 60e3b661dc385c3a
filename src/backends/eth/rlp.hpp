#pragma once
// Recursive-length prefix encoding: the byte form of transactions.
#include <initializer_list>

#include "backends/eth/bytes.hpp"

namespace kest::backends::eth::rlp {

// One byte below 0x80 stands for itself; otherwise a length prefix and the bytes.
Bytes string(std::span<const std::uint8_t> bytes);
// An integer is the string of its bytes without leading zeros (zero is the empty string).
Bytes integer(const U256& value);
// A list of items that are already encoded.
Bytes list(std::initializer_list<Bytes> items);

}  // namespace kest::backends::eth::rlp
