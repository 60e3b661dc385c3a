/*
 * Turns the callback-style Ethereum client into blocking calls that return a value or throw
 * HttpError. The constructor reads the payout key, builds the HTTP service, then the client on top
 * of it, and derives the account's address, throwing if none results. After that, pay() and
 * balanceWei() each start a request, park the calling thread in await() and map failures to status
 * codes.
 */
#include "chain_payer.hpp"

#include <sodium.h>

#include <chrono>
#include <fstream>
#include <future>
#include <stdexcept>

#include "backends/curl/curl_http.hpp"
#include "backends/eth/eth_client.hpp"
#include "replies.hpp"

namespace kest::devserver {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 60s;  // the HTTP service's own timeouts end every call well before

// The callback shares ownership of the promise because a timed-out wait throws and leaves this
// frame while the call may still be pending. A late answer then sets a promise nobody reads
// instead of touching a dead stack.
template <class Result, class Call>
Result await(Call call) {
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    call([promise](Result result) { promise->set_value(std::move(result)); });
    if (future.wait_for(kPatience) != std::future_status::ready) throw HttpError(504, "區塊鏈節點沒有回應");
    return future.get();
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

platform::PrivateKey readKey(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text)) throw std::runtime_error("payout key file " + file.string() + " cannot be read");
    if (text.starts_with("0x")) text.erase(0, 2);
    platform::PrivateKey key{};
    bool valid = text.size() == 64;
    // Two digits fill one byte, high half first: for "a7" the byte becomes 10, then 10 << 4 | 7 =
    // 167. A bad digit gives -1, which clears valid and ends the loop.
    for (std::size_t i = 0; valid && i < 64; ++i) {
        int nibble = hexValue(text[i]);
        valid = nibble >= 0;
        key[i / 2] = static_cast<std::uint8_t>(key[i / 2] << 4 | (nibble & 15));
    }
    sodium_memzero(text.data(), text.size());
    if (!valid) throw std::runtime_error("payout key file " + file.string() + " does not hold 64 hex digits");
    return key;
}

}  // namespace

ChainPayer::ChainPayer(const std::filesystem::path& keyFile) : key_(readKey(keyFile)) {
    http_ = std::make_unique<backends::CurlHttp>(backends::CurlHttp::Options{.connectTimeout = 5s, .stallTimeout = 20s});
    ethereum_ = std::make_unique<backends::EthClient>(*http_);
    address_ = ethereum_->addressOf(key_);
    if (address_.empty()) throw std::runtime_error("payout key file " + keyFile.string() + " holds no valid key");
}

ChainPayer::~ChainPayer() { sodium_memzero(key_.data(), key_.size()); }

std::string ChainPayer::pay(const std::string& rpcUrl, const std::string& address, const std::string& wei) {
    // Held across the resend too, so the next payout starts only once this one is settled or given
    // up.
    std::lock_guard one(payMutex_);
    platform::TransferOrder order{.rpcUrl = rpcUrl, .toAddress = address, .amountWei = wei, .gasPriceWei = "2000000000"};
    auto result = await<platform::TransferResult>([&](auto done) { ethereum_->transfer(order, key_, done); });
    // The node may have taken it: the same bytes again settle it without paying twice.
    if (result.outcomeUnknown)
        result = await<platform::TransferResult>(
            [&](auto done) { ethereum_->resend(rpcUrl, result.signedTransaction, done); });
    // Tested before the plain error: here the payment may still have gone through, whereas 502
    // reports one that failed.
    if (result.outcomeUnknown) throw HttpError(504, "區塊鏈節點沒有回應，付款結果不明：" + result.error);
    if (!result.error.empty()) throw HttpError(502, "區塊鏈付款失敗（" + rpcUrl + "）：" + result.error);
    return result.txHash;
}

// Takes no lock, so a balance can be read while a payout is waiting.
std::string ChainPayer::balanceWei(const std::string& rpcUrl, const std::string& address) {
    auto result = await<platform::BalanceResult>([&](auto done) { ethereum_->balance(rpcUrl, address, done); });
    if (!result.error.empty()) throw HttpError(502, "區塊鏈餘額查詢失敗（" + rpcUrl + "）：" + result.error);
    return result.wei;
}

}  // namespace kest::devserver
