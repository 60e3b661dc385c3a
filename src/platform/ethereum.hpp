#pragma once
// A small Ethereum client: key to address, SHA-256, and a signed Ether transfer over JSON-RPC.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kest::platform {

using PrivateKey = std::array<std::uint8_t, 32>;
using Digest = std::array<std::uint8_t, 32>;

struct TransferResult {
    std::string error;   // empty on success
    std::string txHash;  // 0x-prefixed
};

class Ethereum {
public:
    virtual ~Ethereum() = default;
    virtual Digest sha256(const std::string& bytes) = 0;
    // EIP-55 checksummed, 0x-prefixed; empty when the key is not a valid secp256k1 key.
    virtual std::string addressOf(const PrivateKey& key) = 0;
    // amountWei is a decimal text; `done` may be called from any thread.
    virtual void transfer(const std::string& rpcUrl, const PrivateKey& key, const std::string& toAddress,
                          const std::string& amountWei, std::function<void(TransferResult)> done) = 0;
};

}  // namespace kest::platform
