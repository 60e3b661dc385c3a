#pragma once
// A small Ethereum client: key to address, SHA-256, a signed Ether transfer sent apart from its
// signing, what the node knows of a sent one, and a balance query over JSON-RPC. Amounts are
// decimal texts of wei (10^18 wei = one token), never floats. Every `done` may be called from
// any thread.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kest::platform {

using PrivateKey = std::array<std::uint8_t, 32>;
using Digest = std::array<std::uint8_t, 32>;

struct TransferOrder {
    std::string rpcUrl;
    std::string toAddress;    // 0x + 40 hex digits; mixed case must carry a valid checksum
    std::string amountWei;    // decimal digits
    std::string gasPriceWei;  // decimal digits; the gas limit comes from the node's estimate
    // The chain the transfer is meant for; 0 takes the node's own. A node that answers another
    // id is refused before anything is signed, with an error that starts with kWrongChain.
    std::uint64_t expectedChainId = 0;
};
inline constexpr std::string_view kWrongChain = "wrong chain: ";

struct SignedTransfer {
    std::string error;   // empty once signed; else why not (nothing was sent)
    std::string txHash;  // 0x-prefixed
    std::string raw;     // 0x-prefixed signed bytes; sending them again can never pay twice
};

struct SendResult {
    enum class Outcome {
        Accepted,   // the node took it into its pool
        Refused,    // the node answered, over HTTP 200, with an error; `error` is its message
        NeverSent,  // it surely never reached the node
        Unknown,    // it may have reached the node, but no clear answer came back
    } outcome = Outcome::Unknown;
    std::string error;
};

struct TransactionLookUp {
    enum class State {
        NoAnswer,   // the node gave no clear answer; `error` says what came instead
        NotKnown,   // the node has never heard of it, or has dropped it
        Pending,    // known, not mined yet
        Succeeded,  // mined with receipt status 1
        Reverted,   // mined with receipt status 0: it paid nothing
    } state = State::NoAnswer;
    std::string error;
};

// The outcome of a one-shot payout (see Ethereum::transfer).
struct TransferResult {
    std::string error;   // empty once the node took it (or already had it); else why not
    std::string txHash;  // 0x-prefixed; set whenever a transaction was signed
    bool outcomeUnknown = false;    // it may have reached the node; no answer says so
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
    // Asks the endpoint's chain id, the key's next "pending" nonce and a gas estimate, then
    // signs; sends nothing. The key is copied for the signing only and wiped after.
    virtual void sign(const TransferOrder& order, const PrivateKey& key, std::function<void(SignedTransfer)> done) = 0;
    // Sends signed bytes once, on a connection of their own that no transport sends again.
    virtual void sendRaw(const std::string& rpcUrl, const std::string& raw, std::function<void(SendResult)> done) = 0;
    // Its receipt alone: Pending while there is none.
    virtual void receipt(const std::string& rpcUrl, const std::string& txHash,
                         std::function<void(TransactionLookUp)> done) = 0;
    // The transaction by its hash, then, once it is in a block, its receipt.
    virtual void lookUp(const std::string& rpcUrl, const std::string& txHash,
                        std::function<void(TransactionLookUp)> done) = 0;
    // One-shot payouts for a caller that waits on each for the node's word and keeps no record
    // (the development server's payer): signs and sends; sends the same bytes again, where a
    // node that already has or has mined them counts as success.
    virtual void transfer(const TransferOrder& order, const PrivateKey& key, std::function<void(TransferResult)> done) = 0;
    virtual void resend(const std::string& rpcUrl, const std::string& signedTransaction,
                        std::function<void(TransferResult)> done) = 0;
    // The address's balance at the latest block.
    virtual void balance(const std::string& rpcUrl, const std::string& address,
                         std::function<void(BalanceResult)> done) = 0;
};

}  // namespace kest::platform
