/*
 * Takes signed transfers from the outbox to a final outcome. Recording stores the bytes and the
 * hash and yields the id that tracking needs; tracking then loops over sends, receipt questions
 * and look-ups, and each answer is turned into a decision holding the next step, the state to
 * store and a reason to wait. After a restart the payments are rebuilt from the outbox entries,
 * whose notes must therefore keep the hash at their start.
 */
#include "reward/chain_payment.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/awaitables.hpp"
#include "engine/callback.hpp"
#include "engine/log.hpp"
#include "net/backoff.hpp"
#include "platform/system.hpp"

namespace kest::reward {
namespace {

using platform::SendResult;
using platform::TransactionLookUp;
using platform::WriteState;

constexpr std::size_t kHashLength = 66;  // "0x" and 64 hex digits

// The outbox's note of a payment starts with its hash, whatever its last step said after it.
std::string noteOf(const ChainPayment& payment, const std::string& said) { return payment.txHash + ": " + said; }
// A fresh entry's note is the bare hash and a marked one reads "hash: text", so the first 66
// characters give the hash in both cases. A shorter note comes back whole.
std::string hashOfNote(const std::string& note) { return note.substr(0, std::min(note.size(), kHashLength)); }

std::string secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

engine::Task<PaymentDecision> sendOnce(engine::World& world, const ChainPayment& payment, PaymentHistory& history) {
    auto& ethereum = ethereumOf(world);
    auto send = [&](engine::Done<SendResult> done) { ethereum.sendRaw(payment.rpcUrl, payment.raw, std::move(done)); };
    SendResult sent = co_await engine::callback<SendResult>(send);
    // The answer is judged against the history as it was before this attempt, and only then does
    // the attempt join it. In the other order, afterSend would find the attempt it is judging
    // already among the past ones.
    PaymentDecision decision = afterSend(sent, history);
    history.sent(sent);
    co_return decision;
}

engine::Task<PaymentDecision> ask(engine::World& world, const ChainPayment& payment, PaymentStep step,
                                  const PaymentHistory& history) {
    auto& ethereum = ethereumOf(world);
    auto question = [&](engine::Done<TransactionLookUp> done) {
        // Only Receipt asks for the receipt; any other step becomes a look-up. The history is just
        // read here, since a question sends no payment bytes.
        if (step == PaymentStep::Receipt)
            ethereum.receipt(payment.rpcUrl, payment.txHash, std::move(done));
        else
            ethereum.lookUp(payment.rpcUrl, payment.txHash, std::move(done));
    };
    TransactionLookUp found = co_await engine::callback<TransactionLookUp>(question);
    co_return afterLookUp(found, history);
}

const char* stepName(PaymentStep step) {
    switch (step) {
    case PaymentStep::Send: return "sending";
    case PaymentStep::Receipt: return "asking for the receipt of";
    case PaymentStep::LookUp: return "looking up";
    case PaymentStep::Paid:
    case PaymentStep::Failed: break;
    }
    return "settling";
}

}  // namespace

platform::Ethereum& ethereumOf(engine::World& world) {
    auto* ethereum = world.services().ethereum;
    if (!ethereum) throw std::runtime_error("wallet: no Ethereum service");
    return *ethereum;
}

engine::Task<std::vector<ChainPayment>> pendingPayments(engine::World& world) {
    auto& requests = net::Requests::Instance(world);
    co_await engine::nextFrame();  // the helper reads its outbox as it starts
    std::vector<ChainPayment> found;
    for (const auto& e : requests.entries())
        if (e.endpoint == kChainTransferEndpoint)
            found.push_back({.id = e.id, .rpcUrl = e.url, .raw = e.body, .txHash = hashOfNote(e.note), .group = e.group});
    co_return found;
}

RecordedPayment recordPayment(engine::World& world, const std::string& rpcUrl,
                              const platform::SignedTransfer& signedTransfer, const std::string& group) {
    ChainPayment payment{.rpcUrl = rpcUrl, .raw = signedTransfer.raw, .txHash = signedTransfer.txHash, .group = group};
    auto posted = net::Requests::Instance(world).record(platform::OutboxEntry{
        .endpoint = kChainTransferEndpoint,
        .url = rpcUrl,
        .body = signedTransfer.raw,
        .group = group,
        .state = WriteState::Sending,
        .note = signedTransfer.txHash,
    });
    // A payment that could not be recorded keeps id 0, so there is no outbox entry that tracking
    // could mark or forget.
    if (!posted) return {.payment = std::move(payment), .error = posted.error};
    payment.id = posted.id;
    return {.payment = std::move(payment)};
}

// The payment and the events are taken by value because the coroutine outlives the call that
// starts it; sendOnce and ask may then refer to this copy while they are awaited. The world is
// held by reference and must outlive the task.
engine::Task<PaymentOutcome> trackPayment(engine::World& world, ChainPayment payment, PaymentStep first,
                                          PaymentEvents events) {
    auto& requests = net::Requests::Instance(world);
    const std::string what = "the payment of " + payment.group + " (" + payment.txHash + ")";
    // One backoff serves the whole tracking; made inside the loop, it would start afresh at each
    // step.
    net::Backoff pause(1, 30);
    // Bytes recorded by an earlier visit or run may have left already.
    PaymentHistory history{.mayHaveArrived = first != PaymentStep::Send};
    WriteState state = WriteState::Sending;
    // Starts empty, so the first undecided answer with a note is written to the outbox even if the
    // state is still Sending.
    std::string said;
    if (events.onUndecided) events.onUndecided(PaymentWait::None);
    // The loop has no condition of its own: it returns only on Paid or Failed, however many rounds
    // that takes.
    for (PaymentStep step = first;;) {
        logLine("chain: " + std::string(stepName(step)) + " " + what);
        PaymentDecision decision;
        if (step == PaymentStep::Send)
            decision = co_await sendOnce(world, payment, history);
        else
            decision = co_await ask(world, payment, step, history);
        logLine("chain: " + what + ": " + decision.note);
        if (decision.next == PaymentStep::Paid || decision.next == PaymentStep::Failed) {
            const bool paid = decision.next == PaymentStep::Paid;
            // Forgetting comes only once the outcome is final. If the program stops earlier, the
            // entry is still in the outbox and pendingPayments finds it again.
            requests.forget(payment.id, paid ? "mined" : "failed: " + decision.note);
            co_return PaymentOutcome{.kind = paid ? PaymentOutcome::Kind::Paid : PaymentOutcome::Kind::Failed,
                                     .error = paid ? std::string() : decision.note,
                                     .txHash = payment.txHash};
        }
        // The outbox is marked only when the state or the note changes, so ten equal answers in a
        // row cost one write. This happens before the pause below, so that leaving during the wait
        // finds the latest step already noted.
        if (decision.state != state || decision.note != said) {
            state = decision.state;
            said = decision.note;
            if (auto marked = requests.mark(payment.id, state, noteOf(payment, said)); !marked)
                logError("chain: the outbox keeps an older state of " + what + " (" + marked.error + ")");
        }
        // A decision without a wait goes straight to its next step, with no pause and no call to
        // onUndecided. Otherwise the listener hears the reason before the pause begins, and the
        // random share passed to the backoff varies its length.
        if (decision.wait != PaymentWait::None) {
            const double wait = pause.next(world.services().system->randomUnit());
            logLine("chain: " + std::string(stepName(decision.next)) + " " + what + " again in " + secondsText(wait) + " s");
            if (events.onUndecided) events.onUndecided(decision.wait);
            co_await engine::seconds(wait);
        }
        step = decision.next;
    }
}

}  // namespace kest::reward
