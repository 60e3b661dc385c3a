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
    void transfer(const platform::TransferOrder& order, const platform::PrivateKey& key,
                  std::function<void(platform::TransferResult)> done) override;
    void resend(const std::string& rpcUrl, const std::string& signedTransaction,
                std::function<void(platform::TransferResult)> done) override;
    void balance(const std::string& rpcUrl, const std::string& address,
                 std::function<void(platform::BalanceResult)> done) override;

private:
    eth::JsonRpc rpc_;
};

}  // namespace kest::backends
