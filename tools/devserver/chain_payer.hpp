#pragma once
// Payouts and balances on a real chain: signed transfers from the payout account, whose key is
// read from a file (never logged). One payout at a time, so that two never take the same nonce.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ethereum.hpp"

namespace kest::platform {
class Http;
}

namespace kest::devserver {

class ChainPayer {
public:
    // Throws std::runtime_error when the file does not hold a key (64 hex digits, "0x" allowed).
    explicit ChainPayer(const std::filesystem::path& keyFile);
    ~ChainPayer();
    ChainPayer(const ChainPayer&) = delete;
    ChainPayer& operator=(const ChainPayer&) = delete;

    const std::string& payoutAddress() const { return address_; }
    // Sends `wei` (decimal digits) to `address` on the chain at `rpcUrl` and returns the
    // transaction hash once the node took it. Throws HttpError 502 with the node's or the
    // transport's message when the chain refuses it or cannot be reached.
    std::string pay(const std::string& rpcUrl, const std::string& address, const std::string& wei);
    // The balance in wei (decimal digits); throws HttpError 502 when the chain cannot be reached.
    std::string balanceWei(const std::string& rpcUrl, const std::string& address);

private:
    std::mutex payMutex_;
    platform::PrivateKey key_{};
    std::string address_;
    // The HTTP service (declared last) stops before the client that gets its answers.
    std::unique_ptr<platform::Ethereum> ethereum_;
    std::unique_ptr<platform::Http> http_;
};

}  // namespace kest::devserver
