#pragma once
// The Ethereum service over our own layer: libsecp256k1 keys, Keccak-256 addresses, legacy
// transactions signed with the endpoint's chain id, JSON-RPC over the HTTP service.
#include "backends/eth/json_rpc.hpp"
#include "platform/ethereum.hpp"

namespace kest::backends {

class EthClient final : public platform::Ethereum {
public:
    // Calls go through `http`, whose timeouts bound them. It must stop delivering answers
    // (be destroyed) before this client is.
    explicit EthClient(platform::Http& http) : rpc_(http) {}

    platform::Digest sha256(const std::string& bytes) override;
    std::string addressOf(const platform::PrivateKey& key) override;
    void sign(const platform::TransferOrder& order, const platform::PrivateKey& key,
              std::function<void(platform::SignedTransfer)> done) override;
    void sendRaw(const std::string& rpcUrl, const std::string& raw,
                 std::function<void(platform::SendResult)> done) override;
    void receipt(const std::string& rpcUrl, const std::string& txHash,
                 std::function<void(platform::TransactionLookUp)> done) override;
    void lookUp(const std::string& rpcUrl, const std::string& txHash,
                std::function<void(platform::TransactionLookUp)> done) override;
    void transfer(const platform::TransferOrder& order, const platform::PrivateKey& key,
                  std::function<void(platform::TransferResult)> done) override;
    void resend(const std::string& rpcUrl, const std::string& signedTransaction,
                std::function<void(platform::TransferResult)> done) override;
    void balance(const std::string& rpcUrl, const std::string& address,
                 std::function<void(platform::BalanceResult)> done) override;

private:
    enum class Sending { First, Again };
    void sendPayout(const std::string& url, platform::TransferResult tx, Sending sending,
                    std::function<void(platform::TransferResult)> done);
    eth::JsonRpc rpc_;
};

}  // namespace kest::backends
