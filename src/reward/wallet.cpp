/*
 * Derives the user's wallet from stored preferences, queries its balance and pays tokens from it.
 * The key is never kept between calls: each use hashes the preferences again, turns the hex text
 * into bytes and wipes both forms. A payment first settles what the outbox still holds, then
 * signs, records and only then sends, and this order is what keeps one purchase from being paid
 * twice.
 */
#include "reward/wallet.hpp"

#include <string.h>  // explicit_bzero

#include <functional>

#include "engine/callback.hpp"
#include "engine/log.hpp"
#include "net/endpoints.hpp"
#include "net/pref_keys.hpp"
#include "net/record_reader.hpp"
#include "net/requests.hpp"
#include "platform/ethereum.hpp"
#include "platform/prefs.hpp"
#include "reward/token_amount.hpp"

namespace kest::reward {
namespace {

constexpr const char* kGasPriceWei = "2000000000";  // 2 Gwei

// Reads two digits into each byte, the high one first: for "a3" the byte is 0x0a after the first
// digit and 0xa3 after the second. Both letter cases are accepted, a "0x" prefix is not.
std::optional<platform::PrivateKey> keyBytes(const std::string& text) {
    if (text.size() != 64) return std::nullopt;
    platform::PrivateKey key{};
    for (std::size_t i = 0; i < 64; ++i) {
        char c = text[i];
        int nibble = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (nibble < 0) {
            // The digits read so far are already part of a secret, so they are wiped before the
            // refusal.
            explicit_bzero(key.data(), key.size());
            return std::nullopt;
        }
        key[i / 2] = static_cast<std::uint8_t>(key[i / 2] << 4 | nibble);
    }
    return key;
}

// Wipes a key's bytes when it goes out of scope, also on an early return.
struct KeyWipe {
    // A reference, so the guard wipes the caller's own bytes and not a copy; the key must outlive
    // the guard.
    platform::PrivateKey& key;
    ~KeyWipe() { explicit_bzero(key.data(), key.size()); }
};

PaymentOutcome failure(std::string error) {
    logLine("Error submitting tx: " + error);
    return {.kind = PaymentOutcome::Kind::Failed, .error = std::move(error)};
}

}  // namespace

std::string PasswordEncryption(platform::Ethereum& ethereum, const std::string& passwordString) {
    platform::Digest digest = ethereum.sha256(passwordString);
    static constexpr char digits[] = "0123456789abcdef";
    std::string key;
    // Room for the whole text up front keeps the string from growing, which would leave parts of
    // the key behind in released memory.
    key.reserve(64);
    for (auto byte : digest) {
        key += digits[byte >> 4];
        key += digits[byte & 15];
    }
    explicit_bzero(digest.data(), digest.size());
    return key;
}

std::string GetAddress(platform::Ethereum& ethereum, const std::string& privateKey) {
    auto key = keyBytes(privateKey);
    if (!key) return {};
    KeyWipe wipe{*key};
    return ethereum.addressOf(*key);
}

void wipeSecret(std::string& secret) {
    // Clearing alone only resets the length and leaves the characters in memory, and
    // explicit_bzero is a write that the compiler may not drop.
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

std::string walletKey(engine::World& world) {
    const auto& prefs = *world.services().prefs;
    // The wallet depends on both texts and on their order. Any change to either stored value, even
    // in the formatting of the member record, leads to another key and so to another address.
    std::string password = prefs.get(net::prefkey::fbid) + prefs.get(net::prefkey::mbrInfo);
    std::string key = PasswordEncryption(ethereumOf(world), password);
    wipeSecret(password);
    return key;
}

std::string walletAddress(engine::World& world) {
    std::string key = walletKey(world);
    std::string address = GetAddress(ethereumOf(world), key);
    wipeSecret(key);
    return address;
}

engine::Task<std::optional<std::string>> getAccountBalance(engine::World& world, std::string address,
                                                           std::optional<int> actId) {
    // The activity is appended as a further parameter: address A with activity 12 gives
    // "A&act_id=12".
    std::string query = address;
    if (actId) query += "&act_id=" + std::to_string(*actId);
    // Built for the try, so that it carries the cookie stored then.
    std::function<platform::HttpRequest()> build = [&world, query] {
        return net::buildRequest(world.settings().server, net::Endpoint::GetBalance, query, nullptr,
                                 *world.services().prefs);
    };
    net::ReadOptions once{.tries = 1};
    net::Reply reply = co_await net::Requests::Instance(world).read(build, once);
    if (reply.outcome != net::Outcome::Answered) co_return std::nullopt;  // logged by the helper
    logLine(reply.response.body);
    auto balance = net::readRecord<net::AccountBalance>(reply.response.body);
    // Ends the calling task by exception, unlike a failed request, which returns nothing and lets
    // the caller go on.
    if (!balance) throw net::ReadError("empty balance answer");
    logLine(balance->response + balance->data.balance);
    co_return balance->data.balance;
}

engine::Task<PaymentOutcome> TransferTransaction(engine::World& world, PaymentOrder order, PaymentEvents events) {
    // Nothing new is signed until every payment found here has been tracked to an outcome. Each
    // starts at the LookUp step, since it may have been sent already.
    const std::vector<ChainPayment> left = co_await pendingPayments(world);
    for (const ChainPayment& pending : left) {
        logLine("wallet: the chain payment of " + pending.group + " is settled before anything new is signed");
        PaymentOutcome settled = co_await trackPayment(world, pending, PaymentStep::LookUp, events);
        // Whatever the outcome, it is the answer for this order: a pending payment of the group
        // that turns out to have failed also ends the call, without a second signature.
        if (pending.group == order.group) co_return settled;  // this very payment: joined, not paid again
    }
    auto wei = tokensToWei(order.amount);
    if (!wei) co_return failure("not an amount of tokens: \"" + order.amount + "\"");

    logLine("wallet: signing " + order.amount + " tokens to " + order.toAddress + " for " + order.group);
    auto& ethereum = ethereumOf(world);
    const platform::TransferOrder transfer{.rpcUrl = order.rpcUrl, .toAddress = order.toAddress, .amountWei = *wei,
                                           .gasPriceWei = kGasPriceWei,
                                           .expectedChainId = world.settings().chainId};
    // Derived only now, after the waits for older payments and the check of the amount, so the
    // secret does not lie in memory during them. The text is wiped as soon as its bytes are read.
    std::string keyText = walletKey(world);
    auto key = keyBytes(keyText);
    wipeSecret(keyText);
    if (!key) co_return failure("the wallet key is not 64 hex digits");
    // Captures the key and the order by reference; both live in the coroutine's frame, which lasts
    // across the wait.
    auto signing = [&](engine::Done<platform::SignedTransfer> done) {
        // The service keeps its own copy until it has signed; this one is wiped before the wait.
        KeyWipe wipe{*key};
        ethereum.sign(transfer, *key, std::move(done));
    };
    platform::SignedTransfer signedTransfer = co_await engine::callback<platform::SignedTransfer>(signing);
    // Has to come before the general error test, which would report a wrong chain as an ordinary
    // failure.
    if (signedTransfer.error.starts_with(platform::kWrongChain)) {
        logError("wallet: " + signedTransfer.error);
        co_return PaymentOutcome{.kind = PaymentOutcome::Kind::WrongChain, .error = signedTransfer.error};
    }
    if (!signedTransfer.error.empty()) co_return failure(signedTransfer.error);
    logLine("wallet: signed " + signedTransfer.txHash + " for " + order.group);

    // Recorded before it is sent, so that a transfer that may have reached the chain can be found
    // and joined by a later call. If recording fails, the signed transfer is dropped unsent and no
    // tokens move.
    RecordedPayment recorded = recordPayment(world, order.rpcUrl, signedTransfer, order.group);
    if (!recorded) {
        logError("wallet: " + signedTransfer.txHash + " is not sent: the outbox cannot keep it (" + recorded.error + ")");
        co_return PaymentOutcome{.kind = PaymentOutcome::Kind::NotRecorded, .error = recorded.error};
    }
    co_return co_await trackPayment(world, std::move(recorded.payment), PaymentStep::Send, std::move(events));
}

}  // namespace kest::reward
