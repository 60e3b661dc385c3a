#pragma once
// Keccak-256 as the chain uses it (the original padding, not SHA3-256).
#include <array>
#include <cstdint>
#include <span>

namespace kest::backends::eth {

std::array<std::uint8_t, 32> keccak256(std::span<const std::uint8_t> bytes);

}  // namespace kest::backends::eth
