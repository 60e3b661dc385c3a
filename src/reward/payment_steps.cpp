/*
 * Turns what a node answered about one signed transfer into the next step, the pause before it and
 * the state of its outbox entry. afterSend judges the answer to a send and afterLookUp the answer
 * to a look-up or receipt; each can lead to the other, until Paid or Failed ends the chain.
 * Neither stores anything: the caller keeps a PaymentHistory, whose record of past sends decides
 * what a refusal or an unknown hash means. Refusals are told apart by phrases in the node's
 * message.
 */
#include "reward/payment_steps.hpp"

#include <algorithm>
#include <cctype>

namespace kest::reward {
namespace {

using platform::SendResult;
using platform::TransactionLookUp;
using platform::WriteState;

// Ignores case, so "Nonce too low" matches as well. The lambda takes unsigned char because
// std::tolower is undefined for negative char values, which bytes of non-ASCII text may be.
bool mentions(const std::string& text, std::string_view part) {
    auto lower = [](unsigned char c) { return std::tolower(c); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// Narrower than refusedAsDuplicate: a nonce too low was used up either by this transfer or by
// another one. It therefore condemns the payment only after a look-up has failed to find the hash.
bool nonceTaken(const std::optional<SendResult>& sent) {
    return sent && sent->outcome == SendResult::Outcome::Refused && mentions(sent->error, "nonce too low");
}

bool refusedOutright(const std::optional<SendResult>& sent) {
    return sent && sent->outcome == SendResult::Outcome::Refused && !refusedAsDuplicate(sent->error);
}

}  // namespace

bool refusedAsDuplicate(const std::string& nodeMessage) {
    // Geth and most nodes say "already known"; the development node says "known transaction".
    for (std::string_view part : {"nonce too low", "already known", "known transaction", "replacement transaction underpriced"})
        if (mentions(nodeMessage, part)) return true;
    return false;
}

void PaymentHistory::sent(const SendResult& result) {
    using Outcome = SendResult::Outcome;
    // Turns true and stays true. After an Unknown send, a later refusal for lack of funds leaves
    // it set, so afterSend asks for a look-up instead of failing the payment.
    mayHaveArrived = mayHaveArrived || result.outcome == Outcome::Accepted || result.outcome == Outcome::Unknown ||
                     (result.outcome == Outcome::Refused && refusedAsDuplicate(result.error));
    lastSend = result;
}

PaymentDecision afterSend(const SendResult& sent, const PaymentHistory& before) {
    switch (sent.outcome) {
    case SendResult::Outcome::Accepted:
        return {PaymentStep::Receipt, PaymentWait::None, WriteState::Sending, "taken by the node"};
    case SendResult::Outcome::Refused:
        // Tested before the history, because after a restart lastSend is empty although the node
        // may already hold the bytes from an earlier run.
        if (refusedAsDuplicate(sent.error))
            return {PaymentStep::LookUp, PaymentWait::None, WriteState::Unknown, "refused as held already: " + sent.error};
        if (!before.mayHaveArrived) return {PaymentStep::Failed, PaymentWait::None, WriteState::Unknown, sent.error};
        // An earlier send may have been taken: the node's word on the hash decides.
        return {PaymentStep::LookUp, PaymentWait::None, WriteState::Unknown, "refused after an earlier send: " + sent.error};
    case SendResult::Outcome::NeverSent:
        return {PaymentStep::Send, PaymentWait::NoNetwork, WriteState::Queued, "never reached the node: " + sent.error};
    // Leaves the switch for the return below, which treats a send without a clear answer as one
    // that may have arrived.
    case SendResult::Outcome::Unknown: break;
    }
    return {PaymentStep::LookUp, PaymentWait::None, WriteState::Unknown, "no clear answer to the send: " + sent.error};
}

PaymentDecision afterLookUp(const TransactionLookUp& found, const PaymentHistory& history) {
    switch (found.state) {
    case TransactionLookUp::State::Succeeded:
        return {PaymentStep::Paid, PaymentWait::None, WriteState::Sending, "mined"};
    case TransactionLookUp::State::Reverted:
        return {PaymentStep::Failed, PaymentWait::None, WriteState::Sending, "mined, but it paid nothing (" + found.error + ")"};
    case TransactionLookUp::State::Pending:
        return {PaymentStep::LookUp, PaymentWait::NotMined, WriteState::Sending, "held by the node, not mined yet"};
    case TransactionLookUp::State::NoAnswer:
        return {PaymentStep::LookUp, PaymentWait::NoClearAnswer, WriteState::Unknown, "no clear answer to the look-up: " + found.error};
    case TransactionLookUp::State::NotKnown: break;
    }
    // Not held and not mined: a nonce taken by another transaction can never be this one's.
    if (nonceTaken(history.lastSend))
        return {PaymentStep::Failed, PaymentWait::None, WriteState::Unknown,
                "its nonce went to another transaction: " + history.lastSend->error};
    // afterSend sends a refusal here when an earlier send might have arrived. The node does not
    // know the hash, so that doubt is gone and the refusal stands.
    if (refusedOutright(history.lastSend))
        return {PaymentStep::Failed, PaymentWait::None, WriteState::Unknown, history.lastSend->error};
    // Never arrived or dropped since: the same bytes again, after a pause if this run sent them.
    return {PaymentStep::Send, history.lastSend ? PaymentWait::NoClearAnswer : PaymentWait::None, WriteState::Unknown,
            "not known to the node"};
}

}  // namespace kest::reward
