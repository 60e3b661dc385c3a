#pragma once
// Signed transfers on the chain, recorded in the durable outbox before any byte of them leaves
// and tracked until mined or definitely failed, also across leaving the screen and restarts.
// Frame loop only.
#include <functional>
#include <string>
#include <vector>

#include "engine/task.hpp"
#include "engine/world.hpp"
#include "net/requests.hpp"
#include "platform/ethereum.hpp"
#include "reward/payment_steps.hpp"

namespace kest::reward {

// The outbox's endpoint of the chain's signed transfers; the outbox's pump never sends them.
inline constexpr const char* kChainTransferEndpoint = "eth_sendRawTransaction";

// A signed transfer as the outbox holds it.
struct ChainPayment {
    net::WriteId id = 0;
    std::string rpcUrl;
    std::string raw;  // the signed bytes, 0x-prefixed
    std::string txHash;
    std::string group;  // what it pays for
};

struct PaymentOutcome {
    enum class Kind {
        Paid,         // mined with receipt status 1
        Failed,       // it paid nothing, and never will: refused, not signed, or mined with status 0
        NotRecorded,  // signed, but the outbox could not keep it (a full disk): never sent
        WrongChain,   // the node is on another chain than the settings name: nothing signed
    } kind = Kind::Failed;
    std::string error;
    std::string txHash;
};

struct PaymentEvents {
    // Told with None once tracking starts (the payment is undecided from then on), and before
    // each pause with why it waits.
    std::function<void(PaymentWait)> onUndecided;
};

// The world's Ethereum service; throws when it has none.
platform::Ethereum& ethereumOf(engine::World& world);

// The signed transfers the outbox holds, oldest first; a frame later, so that a request helper
// created for the question has read its outbox.
engine::Task<std::vector<ChainPayment>> pendingPayments(engine::World& world);
struct RecordedPayment {
    ChainPayment payment;
    std::string error;  // why the outbox could not keep it; then nothing may be sent
    explicit operator bool() const { return error.empty(); }
};
// Records signed bytes as being sent, before they are.
RecordedPayment recordPayment(engine::World& world, const std::string& rpcUrl,
                              const platform::SignedTransfer& signedTransfer, const std::string& group);
// Follows a recorded transfer, starting with `first`, until it is mined or has definitely
// failed; then the outbox forgets it. Its log lines name the group and the hash.
engine::Task<PaymentOutcome> trackPayment(engine::World& world, ChainPayment payment, PaymentStep first,
                                          PaymentEvents events);

}  // namespace kest::reward
