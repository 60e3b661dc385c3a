// The one-shot payouts, made of the client's own steps: sign, send, and after a refusal of
// bytes sent before, a look-up of what the node holds.
#include "backends/eth/eth_client.hpp"
#include "backends/eth/transfer_signing.hpp"

namespace kest::backends {

using platform::SendResult;
using platform::TransactionLookUp;
using platform::TransferResult;

void EthClient::transfer(const platform::TransferOrder& order, const platform::PrivateKey& key,
                         std::function<void(TransferResult)> done) {
    sign(order, key, [this, url = order.rpcUrl, done = std::move(done)](platform::SignedTransfer s) mutable {
        if (!s.error.empty()) return done(TransferResult{.error = s.error});
        sendPayout(url, TransferResult{.txHash = s.txHash, .signedTransaction = s.raw}, Sending::First, std::move(done));
    });
}

void EthClient::resend(const std::string& rpcUrl, const std::string& signedTransaction,
                       std::function<void(TransferResult)> done) {
    auto raw = eth::fromHex(signedTransaction);
    if (!raw || raw->empty()) return done(TransferResult{.error = "not a signed transaction"});
    sendPayout(rpcUrl, TransferResult{.txHash = eth::transactionHash(*raw), .signedTransaction = signedTransaction},
               Sending::Again, std::move(done));
}

void EthClient::sendPayout(const std::string& url, TransferResult tx, Sending sending,
                           std::function<void(TransferResult)> done) {
    const bool sentBefore = sending == Sending::Again;
    sendRaw(url, tx.signedTransaction, [this, url, tx, sentBefore, done = std::move(done)](SendResult sent) mutable {
        tx.error = sent.error;
        switch (sent.outcome) {
        case SendResult::Outcome::Accepted: break;
        case SendResult::Outcome::Refused:
            // "nonce too low" or "known transaction" may well mean the node has it already.
            if (sentBefore)
                return lookUp(url, tx.txHash, [tx, done = std::move(done)](TransactionLookUp known) mutable {
                    if (known.state == TransactionLookUp::State::Pending || known.state == TransactionLookUp::State::Succeeded)
                        tx.error.clear();
                    done(std::move(tx));
                });
            break;
        case SendResult::Outcome::NeverSent: tx.outcomeUnknown = sentBefore; break;  // the earlier doubt stays
        case SendResult::Outcome::Unknown: tx.outcomeUnknown = true; break;
        }
        done(std::move(tx));
    });
}

}  // namespace kest::backends
