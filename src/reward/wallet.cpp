#include "reward/wallet.hpp"

#include <string.h>  // explicit_bzero

#include <memory>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "net/endpoints.hpp"
#include "net/pref_keys.hpp"
#include "net/record_reader.hpp"
#include "platform/ethereum.hpp"
#include "platform/prefs.hpp"
#include "reward/token_amount.hpp"

namespace kest::reward {
namespace {

constexpr const char* kGasPriceWei = "2000000000";  // 2 Gwei

std::optional<platform::PrivateKey> keyBytes(const std::string& text) {
    if (text.size() != 64) return std::nullopt;
    platform::PrivateKey key{};
    for (std::size_t i = 0; i < 64; ++i) {
        char c = text[i];
        int nibble = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (nibble < 0) {
            explicit_bzero(key.data(), key.size());
            return std::nullopt;
        }
        key[i / 2] = static_cast<std::uint8_t>(key[i / 2] << 4 | nibble);
    }
    return key;
}

// Wipes a key's bytes when it goes out of scope, also on an early return.
struct KeyWipe {
    platform::PrivateKey& key;
    ~KeyWipe() { explicit_bzero(key.data(), key.size()); }
};

platform::Ethereum& ethereumOf(engine::World& world) {
    auto* ethereum = world.services().ethereum;
    if (!ethereum) throw std::runtime_error("wallet: no Ethereum service");
    return *ethereum;
}

// The service answers on its own thread; the result waits on the frame loop for the task.
using Pending = std::shared_ptr<std::optional<platform::TransferResult>>;
std::function<void(platform::TransferResult)> deliverTo(engine::World& world, const Pending& pending) {
    return [post = world.poster(), pending](platform::TransferResult result) {
        post([pending, result = std::move(result)]() mutable { *pending = std::move(result); });
    };
}

}  // namespace

std::string PasswordEncryption(platform::Ethereum& ethereum, const std::string& passwordString) {
    platform::Digest digest = ethereum.sha256(passwordString);
    static constexpr char digits[] = "0123456789abcdef";
    std::string key;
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
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

std::string walletKey(engine::World& world) {
    const auto& prefs = *world.services().prefs;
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
    std::string query = address;
    if (actId) query += "&act_id=" + std::to_string(*actId);
    auto request = net::buildRequest(world.settings().server, net::Endpoint::GetBalance, query, nullptr,
                                     *world.services().prefs);
    auto answer = co_await engine::http(std::move(request));
    logLine(answer.error.empty() ? answer.body : answer.error + " " + answer.body);
    if (!answer.error.empty()) co_return std::nullopt;
    auto balance = net::readRecord<net::AccountBalance>(answer.body);
    if (!balance) throw net::ReadError("empty balance answer");
    logLine(balance->response + balance->data.balance);
    co_return balance->data.balance;
}

engine::Task<TransferOutcome> TransferTransaction(engine::World& world, TransferState& state, std::string url,
                                                  std::string privateKey, std::string receiverAddress,
                                                  std::string amount) {
    auto key = keyBytes(privateKey);
    wipeSecret(privateKey);
    if (state.inFlight) {
        if (key) explicit_bzero(key->data(), key->size());
        logLine("wallet: a transfer is under way; this press is ignored");
        co_return TransferOutcome{.kind = TransferOutcome::Kind::Ignored};
    }
    auto& ethereum = ethereumOf(world);
    auto pending = std::make_shared<std::optional<platform::TransferResult>>();
    if (!state.unconfirmedTransaction.empty()) {
        if (key) explicit_bzero(key->data(), key->size());
        logLine("wallet: sending the transaction of the last unanswered transfer again");
        ethereum.resend(url, state.unconfirmedTransaction, deliverTo(world, pending));
    } else if (!key) {
        *pending = platform::TransferResult{.error = "the wallet key is not 64 hex digits"};
    } else {
        KeyWipe wipe{*key};
        auto wei = tokensToWei(amount);
        if (!wei)
            *pending = platform::TransferResult{.error = "not an amount of tokens: \"" + amount + "\""};
        else
            ethereum.transfer({.rpcUrl = url, .toAddress = receiverAddress, .amountWei = *wei, .gasPriceWei = kGasPriceWei},
                              *key, deliverTo(world, pending));
    }

    struct InFlight {  // cleared also when the task ends early with its owner
        bool& flag;
        explicit InFlight(bool& f) : flag(f) { flag = true; }
        ~InFlight() { flag = false; }
    } inFlight(state.inFlight);
    // Named first: g++ 12 destroys a lambda converted inside a co_await expression twice.
    std::function<bool()> answered = [pending] { return pending->has_value(); };
    if (!pending->has_value()) co_await engine::until(answered);

    platform::TransferResult result = std::move(**pending);
    state.unconfirmedTransaction = result.outcomeUnknown ? result.signedTransaction : std::string();
    if (!result.error.empty()) {
        logLine("Error submitting tx: " + result.error);
        co_return TransferOutcome{.kind = TransferOutcome::Kind::Failed, .error = result.error};
    }
    logLine("transaction submitted: " + result.txHash);
    co_return TransferOutcome{.kind = TransferOutcome::Kind::Submitted, .txHash = result.txHash};
}

}  // namespace kest::reward
