/*
 * Signs a transfer through a chain of node calls: chain id, then nonce, then gas estimate, then
 * the signature. Each step stores its answer in a shared SigningJob and starts the next, so the
 * steps never run side by side and the job needs no lock. Input and key are checked before the
 * first call. A failure at any step ends the chain through fail, and `done` gets either an error
 * or the signed bytes with their hash.
 */
#include "backends/eth/transfer_signing.hpp"

#include <sodium.h>

#include <memory>

#include "backends/eth/address.hpp"
#include "backends/eth/keccak.hpp"
#include "backends/eth/legacy_transaction.hpp"

namespace kest::backends::eth {
namespace {

using nlohmann::json;
using platform::SignedTransfer;

// Chain ids past this would make v overflow 64 bits; no real chain comes near.
constexpr std::uint64_t kLargestChainId = std::uint64_t(1) << 62;

// One transfer on its way through the calls. Holds a copy of the key until it has signed.
struct SigningJob {
    JsonRpc& rpc;
    std::string url;
    std::uint64_t expectedChainId = 0;
    platform::PrivateKey key{};
    LegacyTransaction tx;
    std::string from;
    std::function<void(SignedTransfer)> done;

    // Covers a job dropped without an answer, and also the temporary that signTransfer copies
    // from.
    ~SigningJob() { wipeKey(); }
    void wipeKey() { sodium_memzero(key.data(), key.size()); }
    // The key is wiped before `done` runs, so a slow callback does not prolong its life in memory.
    void fail(std::string error) {
        wipeKey();
        done(SignedTransfer{.error = std::move(error)});
    }
};
using Job = std::shared_ptr<SigningJob>;

void signNow(const Job& job) {
    auto raw = signTransaction(job->tx, job->key);
    job->wipeKey();
    if (!raw) return job->fail("the wallet key is not a valid secp256k1 key");
    job->done(SignedTransfer{.txHash = transactionHash(*raw), .raw = "0x" + toHex(*raw)});
}

// A call whose result is a quantity; any failure ends the job with the node's message.
void askQuantity(const Job& job, const char* method, json params, std::function<void(const U256&)> then) {
    // The callback's own shared pointer keeps the job alive between calls; the caller's reference
    // may be gone by the time the answer comes.
    job->rpc.call(job->url, method, std::move(params), [job, method, then = std::move(then)](RpcAnswer answer) {
        if (answer.outcome != RpcOutcome::Result) return job->fail(answer.error);
        auto quantity = answer.result.is_string() ? u256FromQuantity(answer.result.get<std::string>()) : std::nullopt;
        if (!quantity) return job->fail(std::string(method) + ": unreadable answer " + answer.result.dump());
        then(*quantity);
    });
}

// Runs last before signing because the call describes the finished transfer; gasLimit is the one
// field still missing.
void estimateGas(const Job& job) {
    json call = {{"from", job->from},
                 {"to", checksummed(job->tx.to)},
                 {"value", toQuantity(job->tx.value)},
                 {"gasPrice", toQuantity(job->tx.gasPrice)}};
    askQuantity(job, "eth_estimateGas", json::array({call}), [job](const U256& gas) {
        job->tx.gasLimit = gas;
        signNow(job);
    });
}

void fetchNonce(const Job& job) {
    // "pending" also counts transactions the node holds but has not seen in a block. With nonces 0
    // to 4 taken it answers "0x5", and this transfer uses 5.
    askQuantity(job, "eth_getTransactionCount", json::array({job->from, "pending"}), [job](const U256& nonce) {
        job->tx.nonce = nonce;
        estimateGas(job);
    });
}

void fetchChainId(const Job& job) {
    askQuantity(job, "eth_chainId", json::array(), [job](const U256& id) {
        auto small = toUint64(id);
        // toUint64 gives nothing for an id past 64 bits, so that test must come before the value
        // is read.
        if (!small || *small == 0 || *small >= kLargestChainId)
            return job->fail("eth_chainId: unusable chain id " + toQuantity(id));
        // An expected id of 0 turns this comparison off, and the node's own chain id is then taken
        // as it is.
        if (job->expectedChainId != 0 && *small != job->expectedChainId)
            return job->fail(std::string(platform::kWrongChain) + "the node at " + job->url + " answers chain id " +
                             std::to_string(*small) + ", the settings expect " +
                             std::to_string(job->expectedChainId) + "; nothing is signed");
        // The id goes into both the signing hash and v: chain id 1 gives a v of 37 or 38.
        job->tx.chainId = *small;
        fetchNonce(job);
    });
}

}  // namespace

std::string transactionHash(const Bytes& raw) { return "0x" + toHex(keccak256(raw)); }

void signTransfer(JsonRpc& rpc, const platform::TransferOrder& order, const platform::PrivateKey& key,
                  std::function<void(SignedTransfer)> done) {
    // The job is made before the input is checked so that each failure below can report through
    // fail.
    auto job = std::make_shared<SigningJob>(SigningJob{.rpc = rpc, .url = order.rpcUrl, .expectedChainId = order.expectedChainId, .key = key, .done = std::move(done)});
    auto to = parseAddress(order.toAddress);
    auto value = u256FromDecimal(order.amountWei);
    auto gasPrice = u256FromDecimal(order.gasPriceWei);
    if (!to) return job->fail("not a wallet address: \"" + order.toAddress + "\"");
    if (!value || !gasPrice) return job->fail("not an amount of wei: \"" + order.amountWei + "\" at \"" + order.gasPriceWei + "\"");
    auto publicKey = publicKeyOf(key);
    if (!publicKey) return job->fail("the wallet key is not a valid secp256k1 key");
    job->from = checksummed(addressOfPublicKey(*publicKey));
    job->tx.to = *to;
    job->tx.value = *value;
    job->tx.gasPrice = *gasPrice;
    fetchChainId(job);
}

}  // namespace kest::backends::eth
