#include "backends/eth/eth_client.hpp"

#include <sodium.h>

#include <memory>
#include <stdexcept>

#include "backends/eth/address.hpp"
#include "backends/eth/keccak.hpp"
#include "backends/eth/legacy_transaction.hpp"

namespace kest::backends {
namespace {

using eth::RpcAnswer;
using eth::RpcOutcome;
using nlohmann::json;
using platform::TransferResult;

// Chain ids past this would make v overflow 64 bits; no real chain comes near.
constexpr std::uint64_t kLargestChainId = std::uint64_t(1) << 62;

// One transfer on its way through the calls. Holds a copy of the key until it has signed.
struct TransferJob {
    eth::JsonRpc& rpc;
    std::string url;
    platform::PrivateKey key{};
    eth::LegacyTransaction tx;
    std::string from;
    std::function<void(TransferResult)> done;

    ~TransferJob() { wipeKey(); }
    void wipeKey() { sodium_memzero(key.data(), key.size()); }
    void fail(std::string error) {
        wipeKey();
        done(TransferResult{.error = std::move(error)});
    }
};
using Job = std::shared_ptr<TransferJob>;

std::optional<eth::U256> quantityOf(const json& result) {
    return result.is_string() ? eth::u256FromQuantity(result.get<std::string>()) : std::nullopt;
}

std::string hashOf(const eth::Bytes& raw) { return "0x" + eth::toHex(eth::keccak256(raw)); }

bool isAlreadyKnown(const std::string& message) { return message.find("already known") != std::string::npos; }

// After a send whose outcome nobody saw, the node may still hold or have mined it.
void lookUpAfterRefusal(eth::JsonRpc& rpc, const std::string& url, TransferResult result,
                        std::function<void(TransferResult)> done) {
    rpc.call(url, "eth_getTransactionByHash", json::array({result.txHash}),
             [result, done = std::move(done)](RpcAnswer answer) mutable {
                 if (answer.outcome == RpcOutcome::Result && answer.result.is_object()) result.error.clear();
                 done(std::move(result));
             });
}

void sendSigned(eth::JsonRpc& rpc, const std::string& url, TransferResult signedTx, bool sentBefore,
                std::function<void(TransferResult)> done) {
    rpc.call(url, "eth_sendRawTransaction", json::array({signedTx.signedTransaction}),
             [&rpc, url, signedTx, sentBefore, done = std::move(done)](RpcAnswer answer) mutable {
                 TransferResult result = signedTx;
                 switch (answer.outcome) {
                 case RpcOutcome::Result:
                     if (answer.result.is_string()) result.txHash = answer.result.get<std::string>();
                     break;
                 case RpcOutcome::Refused:
                     if (isAlreadyKnown(answer.error)) break;
                     result.error = answer.error;
                     if (sentBefore) return lookUpAfterRefusal(rpc, url, std::move(result), std::move(done));
                     break;
                 case RpcOutcome::NotSent:
                     result.error = answer.error;
                     // A resend that never left keeps the earlier doubt alive.
                     result.outcomeUnknown = sentBefore;
                     break;
                 case RpcOutcome::Unknown:
                     result.error = answer.error;
                     result.outcomeUnknown = true;
                     break;
                 }
                 done(std::move(result));
             });
}

void signAndSend(const Job& job) {
    auto raw = eth::signTransaction(job->tx, job->key);
    job->wipeKey();
    if (!raw) return job->fail("the wallet key is not a valid secp256k1 key");
    TransferResult signedTx{.txHash = hashOf(*raw), .signedTransaction = "0x" + eth::toHex(*raw)};
    sendSigned(job->rpc, job->url, std::move(signedTx), false, std::move(job->done));
}

// A call whose result is a quantity; any failure ends the job with the node's message.
void askQuantity(const Job& job, const char* method, json params, std::function<void(const eth::U256&)> then) {
    job->rpc.call(job->url, method, std::move(params), [job, method, then = std::move(then)](RpcAnswer answer) {
        if (answer.outcome != RpcOutcome::Result) return job->fail(answer.error);
        auto quantity = quantityOf(answer.result);
        if (!quantity) return job->fail(std::string(method) + ": unreadable answer " + answer.result.dump());
        then(*quantity);
    });
}

void estimateGas(const Job& job) {
    json call = {{"from", job->from},
                 {"to", eth::checksummed(job->tx.to)},
                 {"value", eth::toQuantity(job->tx.value)},
                 {"gasPrice", eth::toQuantity(job->tx.gasPrice)}};
    askQuantity(job, "eth_estimateGas", json::array({call}), [job](const eth::U256& gas) {
        job->tx.gasLimit = gas;
        signAndSend(job);
    });
}

void fetchNonce(const Job& job) {
    askQuantity(job, "eth_getTransactionCount", json::array({job->from, "pending"}), [job](const eth::U256& nonce) {
        job->tx.nonce = nonce;
        estimateGas(job);
    });
}

void fetchChainId(const Job& job) {
    askQuantity(job, "eth_chainId", json::array(), [job](const eth::U256& id) {
        auto small = eth::toUint64(id);
        if (!small || *small == 0 || *small >= kLargestChainId)
            return job->fail("eth_chainId: unusable chain id " + eth::toQuantity(id));
        job->tx.chainId = *small;
        fetchNonce(job);
    });
}

}  // namespace

platform::Digest EthClient::sha256(const std::string& bytes) {
    platform::Digest digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest;
}

std::string EthClient::addressOf(const platform::PrivateKey& key) {
    auto publicKey = eth::publicKeyOf(key);
    return publicKey ? eth::checksummed(eth::addressOfPublicKey(*publicKey)) : std::string();
}

void EthClient::transfer(const platform::TransferOrder& order, const platform::PrivateKey& key,
                         std::function<void(TransferResult)> done) {
    auto job = std::make_shared<TransferJob>(TransferJob{.rpc = rpc_, .url = order.rpcUrl, .key = key, .done = std::move(done)});
    auto to = eth::parseAddress(order.toAddress);
    auto value = eth::u256FromDecimal(order.amountWei);
    auto gasPrice = eth::u256FromDecimal(order.gasPriceWei);
    if (!to) return job->fail("not a wallet address: \"" + order.toAddress + "\"");
    if (!value || !gasPrice) return job->fail("not an amount of wei: \"" + order.amountWei + "\" at \"" + order.gasPriceWei + "\"");
    job->from = addressOf(key);
    if (job->from.empty()) return job->fail("the wallet key is not a valid secp256k1 key");
    job->tx.to = *to;
    job->tx.value = *value;
    job->tx.gasPrice = *gasPrice;
    fetchChainId(job);
}

void EthClient::resend(const std::string& rpcUrl, const std::string& signedTransaction,
                       std::function<void(TransferResult)> done) {
    auto raw = eth::fromHex(signedTransaction);
    if (!raw || raw->empty()) return done(TransferResult{.error = "not a signed transaction"});
    TransferResult signedTx{.txHash = hashOf(*raw), .signedTransaction = signedTransaction};
    sendSigned(rpc_, rpcUrl, std::move(signedTx), true, std::move(done));
}

void EthClient::balance(const std::string& rpcUrl, const std::string& address,
                        std::function<void(platform::BalanceResult)> done) {
    if (!eth::parseAddress(address)) return done({.error = "not a wallet address: \"" + address + "\""});
    rpc_.call(rpcUrl, "eth_getBalance", json::array({address, "latest"}), [done = std::move(done)](RpcAnswer answer) {
        if (answer.outcome != RpcOutcome::Result) return done({.error = answer.error});
        auto wei = quantityOf(answer.result);
        if (!wei) return done({.error = "eth_getBalance: unreadable balance " + answer.result.dump()});
        done({.wei = eth::toDecimal(*wei)});
    });
}

}  // namespace kest::backends
