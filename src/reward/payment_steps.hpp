#pragma once
// What the tracker of one signed transfer does after each answer. Its signed bytes carry one
// nonce, so sending them again can never pay twice, while a transfer signed anew can: every
// doubt is settled by asking the node, and only a definite failure ends a payment unpaid.
#include <optional>
#include <string>

#include "platform/ethereum.hpp"
#include "platform/outbox.hpp"

namespace kest::reward {

enum class PaymentStep {
    Send,     // send the signed bytes (again)
    Receipt,  // ask for the receipt of bytes the node has just taken
    LookUp,   // ask the node what it knows of the hash
    Paid,     // mined with status 1
    Failed,   // definite: it paid nothing and never will
};

// Why the tracker pauses before its next step; what the screen tells meanwhile.
enum class PaymentWait {
    None,           // the next step goes at once
    NotMined,       // the node holds it; no block has it yet
    NoNetwork,      // the bytes never reached the node
    NoClearAnswer,  // what the node said settles nothing
};

// What the tracker knows of the bytes' past.
struct PaymentHistory {
    // Some send of them may have reached the node: a refusal then proves nothing by itself.
    bool mayHaveArrived = false;
    // What the last send of this run met; none before the first one (and after a restart).
    std::optional<platform::SendResult> lastSend;

    void sent(const platform::SendResult& result);
};

struct PaymentDecision {
    PaymentStep next = PaymentStep::LookUp;
    PaymentWait wait = PaymentWait::None;
    platform::WriteState state = platform::WriteState::Unknown;  // the outbox entry's from now on
    std::string note;  // what the last answer said, for the log and the outbox
};

// A refusal that a node gives when it already holds these bytes, or a transaction of their
// nonce: the payment may well have gone through.
bool refusedAsDuplicate(const std::string& nodeMessage);

PaymentDecision afterSend(const platform::SendResult& sent, const PaymentHistory& before);
// After a look-up or a receipt.
PaymentDecision afterLookUp(const platform::TransactionLookUp& found, const PaymentHistory& history);

}  // namespace kest::reward
