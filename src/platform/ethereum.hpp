#pragma once
// A small Ethereum client: key to address, SHA-256, a signed Ether transfer and a balance
// query over JSON-RPC. Amounts are decimal texts of wei (10^18 wei = one token), never floats.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kest::platform {

using PrivateKey = std::array<std::uint8_t, 32>;
using Digest = std::array<std::uint8_t, 32>;

struct TransferOrder {
    std::string rpcUrl;
    std::string toAddress;    // 0x + 40 hex digits; mixed case must carry a valid checksum
    std::string amountWei;    // decimal digits
    std::string gasPriceWei;  // decimal digits; the gas limit comes from the node's estimate
};

struct TransferResult {
    std::string error;   // empty on success (the node took the transaction); else the node's message
    std::string txHash;  // 0x-prefixed; set whenever a transaction was signed
    // The signed transaction may have reached the node, but no answer says whether it took it
    // (timeout, broken connection). Sending `signedTransaction` again cannot pay twice: it
    // carries the same nonce.
    bool outcomeUnknown = false;
    std::string signedTransaction;  // 0x-prefixed raw bytes; set whenever one was signed
};

struct BalanceResult {
    std::string error;  // empty on success
    std::string wei;    // decimal digits
};

class Ethereum {
public:
    virtual ~Ethereum() = default;
    virtual Digest sha256(const std::string& bytes) = 0;
    // EIP-55 checksummed, 0x-prefixed; empty when the key is not a valid secp256k1 key.
    virtual std::string addressOf(const PrivateKey& key) = 0;
    // Signs with the key's next "pending" nonce and the endpoint's chain id, then sends. The key
    // is copied for the signing only and wiped after. `done` may be called from any thread.
    virtual void transfer(const TransferOrder& order, const PrivateKey& key,
                          std::function<void(TransferResult)> done) = 0;
    // Sends a transaction signed before once more. A node that already has it, or has mined
    // it, counts as success.
    virtual void resend(const std::string& rpcUrl, const std::string& signedTransaction,
                        std::function<void(TransferResult)> done) = 0;
    // The address's balance at the latest block. `done` may be called from any thread.
    virtual void balance(const std::string& rpcUrl, const std::string& address,
                         std::function<void(BalanceResult)> done) = 0;
};

}  // namespace kest::platform
