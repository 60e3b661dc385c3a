#pragma once
// Signing an Ether transfer with what only the node knows: its chain id, the key's next
// "pending" nonce and the gas the transfer needs. Nothing is sent. A node on another chain
// than the order expects is refused before the nonce is asked for.
#include <functional>

#include "backends/eth/bytes.hpp"
#include "backends/eth/json_rpc.hpp"
#include "platform/ethereum.hpp"

namespace kest::backends::eth {

// The key is copied for the signing only and wiped as soon as it has signed or failed.
void signTransfer(JsonRpc& rpc, const platform::TransferOrder& order, const platform::PrivateKey& key,
                  std::function<void(platform::SignedTransfer)> done);

// The 0x-prefixed Keccak-256 of signed bytes: the transaction's hash.
std::string transactionHash(const Bytes& raw);

}  // namespace kest::backends::eth
