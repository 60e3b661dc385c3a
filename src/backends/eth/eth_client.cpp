/*
 * Maps the node's JSON-RPC answers to the platform's results for sending, tracking and balances,
 * and leaves signing to signTransfer. Each method that talks to the node starts a call and hands
 * its result to `done` from the answer callback, while input that fails a local check gets its
 * `done` before the method returns. The helpers at the top only sort an RpcAnswer and never call
 * the node. lookUp can chain a second call through receipt, so its callback needs this client
 * alive until the answer has come.
 */
#include "backends/eth/eth_client.hpp"

#include <sodium.h>

#include "backends/eth/address.hpp"
#include "backends/eth/bytes.hpp"
#include "backends/eth/transfer_signing.hpp"

namespace kest::backends {
namespace {

using eth::RpcAnswer;
using eth::RpcOutcome;
using nlohmann::json;
using platform::SendResult;
using platform::TransactionLookUp;
using State = platform::TransactionLookUp::State;

// NotSent and Unknown stay apart because sendPayout relies on the difference: on a first send only
// Unknown sets outcomeUnknown. Merging them would cast doubt on bytes that surely never left.
SendResult sendResultOf(const RpcAnswer& answer) {
    switch (answer.outcome) {
    case RpcOutcome::Result: return {SendResult::Outcome::Accepted, {}};
    case RpcOutcome::Refused: return {SendResult::Outcome::Refused, answer.error};
    case RpcOutcome::NotSent: return {SendResult::Outcome::NeverSent, answer.error};
    case RpcOutcome::Unknown: break;
    }
    return {SendResult::Outcome::Unknown, answer.error};
}

// Covers two cases: a failed call keeps its own error text, while a result of the wrong shape is
// dumped behind the method name so that the log shows what the node said.
TransactionLookUp noAnswer(const RpcAnswer& answer, const char* method) {
    if (answer.outcome != RpcOutcome::Result) return {State::NoAnswer, answer.error};
    return {State::NoAnswer, std::string(method) + ": unreadable answer " + answer.result.dump()};
}

TransactionLookUp receiptState(const RpcAnswer& answer) {
    if (answer.outcome != RpcOutcome::Result) return noAnswer(answer, "eth_getTransactionReceipt");
    const json& receipt = answer.result;
    // The node answers null as long as it has no receipt for the hash, so this is a normal wait
    // and not a failure.
    if (receipt.is_null()) return {State::Pending, {}};
    if (!receipt.is_object() || !receipt.contains("status") || !receipt["status"].is_string())
        return noAnswer(answer, "eth_getTransactionReceipt");
    auto status = eth::u256FromQuantity(receipt["status"].get<std::string>());
    if (!status) return noAnswer(answer, "eth_getTransactionReceipt");
    // The number is compared, not the text: "0x1" and "0x01" both succeed, while "0x0" becomes
    // Reverted with "receipt status 0x0".
    return *status == eth::u256(1) ? TransactionLookUp{State::Succeeded, {}}
                                   : TransactionLookUp{State::Reverted, "receipt status " +
                                                                            receipt["status"].get<std::string>()};
}

}  // namespace

platform::Digest EthClient::sha256(const std::string& bytes) {
    platform::Digest digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest;
}

// A key that yields no public key gives an empty string instead of an address.
std::string EthClient::addressOf(const platform::PrivateKey& key) {
    auto publicKey = eth::publicKeyOf(key);
    return publicKey ? eth::checksummed(eth::addressOfPublicKey(*publicKey)) : std::string();
}

void EthClient::sign(const platform::TransferOrder& order, const platform::PrivateKey& key,
                     std::function<void(platform::SignedTransfer)> done) {
    eth::signTransfer(rpc_, order, key, std::move(done));
}

void EthClient::sendRaw(const std::string& rpcUrl, const std::string& raw, std::function<void(SendResult)> done) {
    auto bytes = eth::fromHex(raw);
    // Checked before any call is made, so this refusal surely means that nothing went out.
    if (!bytes || bytes->empty()) return done({SendResult::Outcome::Refused, "not a signed transaction"});
    // A write: a transport that sent it again on its own could pay for a transfer signed anew.
    rpc_.call(rpcUrl, "eth_sendRawTransaction", json::array({raw}),
              [done = std::move(done)](RpcAnswer answer) { done(sendResultOf(answer)); }, platform::Delivery::Once);
}

void EthClient::receipt(const std::string& rpcUrl, const std::string& txHash,
                        std::function<void(TransactionLookUp)> done) {
    rpc_.call(rpcUrl, "eth_getTransactionReceipt", json::array({txHash}),
              [done = std::move(done)](RpcAnswer answer) { done(receiptState(answer)); });
}

void EthClient::lookUp(const std::string& rpcUrl, const std::string& txHash,
                       std::function<void(TransactionLookUp)> done) {
    rpc_.call(rpcUrl, "eth_getTransactionByHash", json::array({txHash}),
              [this, rpcUrl, txHash, done = std::move(done)](RpcAnswer answer) mutable {
                  if (answer.outcome != RpcOutcome::Result) return done(noAnswer(answer, "eth_getTransactionByHash"));
                  const json& tx = answer.result;
                  // Null here means the node does not hold the transaction at all, unlike a null
                  // receipt, which reads as Pending.
                  if (tx.is_null()) return done({State::NotKnown, {}});
                  if (!tx.is_object()) return done(noAnswer(answer, "eth_getTransactionByHash"));
                  // Known to the node but not in a block yet, so there is no receipt worth asking
                  // for.
                  if (!tx.contains("blockNumber") || tx["blockNumber"].is_null()) return done({State::Pending, {}});
                  // Being in a block does not tell success from revert; only the receipt's status
                  // does.
                  receipt(rpcUrl, txHash, std::move(done));
              });
}

void EthClient::balance(const std::string& rpcUrl, const std::string& address,
                        std::function<void(platform::BalanceResult)> done) {
    if (!eth::parseAddress(address)) return done({.error = "not a wallet address: \"" + address + "\""});
    rpc_.call(rpcUrl, "eth_getBalance", json::array({address, "latest"}), [done = std::move(done)](RpcAnswer answer) {
        if (answer.outcome != RpcOutcome::Result) return done({.error = answer.error});
        // A quantity of "0x10" is reported as "16" wei. The is_string test comes first because
        // get<std::string> throws on other JSON types.
        auto wei = answer.result.is_string() ? eth::u256FromQuantity(answer.result.get<std::string>()) : std::nullopt;
        if (!wei) return done({.error = "eth_getBalance: unreadable balance " + answer.result.dump()});
        done({.wei = eth::toDecimal(*wei)});
    });
}

}  // namespace kest::backends
