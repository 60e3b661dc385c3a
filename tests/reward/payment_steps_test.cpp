// What the tracker of a signed transfer does after each answer: one table of answers and the
// step that follows, the cases that ended in a second payment or a false failure among them.
#include <gtest/gtest.h>

#include "reward/payment_steps.hpp"

namespace {

using namespace kest;
using platform::SendResult;
using platform::TransactionLookUp;
using platform::WriteState;
using reward::PaymentHistory;
using reward::PaymentStep;
using reward::PaymentWait;
using Sent = SendResult::Outcome;
using Found = TransactionLookUp::State;

constexpr const char* kNonceTooLow = "Nonce too low. Expected nonce to be 1 but got 0.";
constexpr const char* kNoFunds = "insufficient funds for gas * price + value";

PaymentHistory fresh() { return {}; }
PaymentHistory resumed() { return {.mayHaveArrived = true}; }
PaymentHistory after(SendResult last) {
    PaymentHistory history;
    history.sent(last);
    return history;
}

TEST(PaymentSteps, AfterASend) {
    struct Case {
        const char* name;
        SendResult sent;
        PaymentHistory before;
        PaymentStep next;
        PaymentWait wait;
        WriteState state;
    } cases[] = {
        {"taken", {Sent::Accepted, ""}, fresh(), PaymentStep::Receipt, PaymentWait::None, WriteState::Sending},
        // The bytes left and the answer was lost, or a proxy failed after passing them on.
        {"unknown", {Sent::Unknown, "500 Internal Server Error: nonce too low"}, fresh(), PaymentStep::LookUp,
         PaymentWait::None, WriteState::Unknown},
        {"nonce too low", {Sent::Refused, kNonceTooLow}, fresh(), PaymentStep::LookUp, PaymentWait::None, WriteState::Unknown},
        {"known", {Sent::Refused, "Known transaction: 0xb7f4"}, fresh(), PaymentStep::LookUp, PaymentWait::None,
         WriteState::Unknown},
        {"already known", {Sent::Refused, "already known"}, fresh(), PaymentStep::LookUp, PaymentWait::None,
         WriteState::Unknown},
        {"underpriced", {Sent::Refused, "replacement transaction underpriced"}, fresh(), PaymentStep::LookUp,
         PaymentWait::None, WriteState::Unknown},
        {"refused first", {Sent::Refused, kNoFunds}, fresh(), PaymentStep::Failed, PaymentWait::None, WriteState::Unknown},
        // An earlier send may have been taken; the refusal of this one proves nothing alone.
        {"refused again", {Sent::Refused, kNoFunds}, after({Sent::Unknown, "timeout"}), PaymentStep::LookUp,
         PaymentWait::None, WriteState::Unknown},
        {"refused after a restart", {Sent::Refused, kNoFunds}, resumed(), PaymentStep::LookUp, PaymentWait::None,
         WriteState::Unknown},
        {"refused after never sent", {Sent::Refused, kNoFunds}, after({Sent::NeverSent, "refused"}), PaymentStep::Failed,
         PaymentWait::None, WriteState::Unknown},
        {"never sent", {Sent::NeverSent, "Couldn't connect to server"}, fresh(), PaymentStep::Send, PaymentWait::NoNetwork,
         WriteState::Queued},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decision = reward::afterSend(c.sent, c.before);
        EXPECT_EQ(decision.next, c.next);
        EXPECT_EQ(decision.wait, c.wait);
        EXPECT_EQ(decision.state, c.state);
        if (c.next == PaymentStep::Failed) {
            EXPECT_EQ(decision.note, c.sent.error);
        }
    }
}

TEST(PaymentSteps, AfterALookUp) {
    struct Case {
        const char* name;
        TransactionLookUp found;
        PaymentHistory history;
        PaymentStep next;
        PaymentWait wait;
    } cases[] = {
        {"mined", {Found::Succeeded, ""}, after({Sent::Accepted, ""}), PaymentStep::Paid, PaymentWait::None},
        {"mined after a lost answer", {Found::Succeeded, ""}, after({Sent::Unknown, "reset"}), PaymentStep::Paid,
         PaymentWait::None},
        {"mined with status 0", {Found::Reverted, "status 0x0"}, after({Sent::Accepted, ""}), PaymentStep::Failed,
         PaymentWait::None},
        {"pending", {Found::Pending, ""}, after({Sent::Accepted, ""}), PaymentStep::LookUp, PaymentWait::NotMined},
        {"no clear answer", {Found::NoAnswer, "502 Bad Gateway"}, after({Sent::Unknown, "reset"}), PaymentStep::LookUp,
         PaymentWait::NoClearAnswer},
        // Never arrived: the same bytes go again; at once after a restart, after a pause when
        // this run's send met no clear answer, so that a failing proxy is not hammered.
        {"not known after a restart", {Found::NotKnown, ""}, resumed(), PaymentStep::Send, PaymentWait::None},
        {"not known after a lost answer", {Found::NotKnown, ""}, after({Sent::Unknown, "reset"}), PaymentStep::Send,
         PaymentWait::NoClearAnswer},
        {"not known after known", {Found::NotKnown, ""}, after({Sent::Refused, "Known transaction: 0x1"}),
         PaymentStep::Send, PaymentWait::NoClearAnswer},
        // Its nonce went to another transaction: this one can never be mined.
        {"not known after nonce too low", {Found::NotKnown, ""}, after({Sent::Refused, kNonceTooLow}), PaymentStep::Failed,
         PaymentWait::None},
        {"not known after a refusal", {Found::NotKnown, ""}, after({Sent::Refused, kNoFunds}), PaymentStep::Failed,
         PaymentWait::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decision = reward::afterLookUp(c.found, c.history);
        EXPECT_EQ(decision.next, c.next);
        EXPECT_EQ(decision.wait, c.wait);
    }
}

}  // namespace
