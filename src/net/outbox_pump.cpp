// The writes: recorded in the outbox before their first byte leaves, sent by one pump in their
// order, and settled by what their answer says about their effect.
#include <chrono>
#include <cstdio>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "net/requests.hpp"
#include "net/wire.hpp"
#include "platform/prefs.hpp"
#include "platform/system.hpp"

namespace kest::net {

using engine::Task;
using platform::OutboxEntry;
using platform::WriteState;

namespace {

// Settlements kept for a caller that asks after the fact.
constexpr std::size_t kRecentSettlements = 32;

std::string secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

std::string describe(const OutboxEntry& e) { return e.endpoint + " of " + e.group + " (entry " + std::to_string(e.id) + ")"; }

}  // namespace

// A task waiting for one write's settlement; resumed in the frame after it.
struct Requests::Waiter : engine::WorldAwaiter {
    Requests& requests;
    WriteId id;
    Reply reply;
    Waiter(Requests& r, WriteId i) : requests(r), id(i) {}
    Reply await_resume() { return std::move(reply); }

protected:
    void waitIn(engine::World&) override {
        auto& list = requests.waiters_[id];
        if (!list) list = std::make_shared<engine::WaitList>();
        list->push(*this);
    }
};

platform::OutboxStore* Requests::store() const { return world().services().outbox; }

void Requests::load() {
    if (loaded_) return;
    loaded_ = true;
    if (!store()) {
        logError("requests: there is no outbox; writes cannot be recorded and none is sent");
        return;
    }
    entries_ = store()->list();
    for (auto& e : entries_) {
        if (e.state != WriteState::Sending || !writeEndpointOfPath(e.endpoint)) continue;
        // Its bytes may have left before the client stopped: never sent again on its own.
        logLine("outbox: " + describe(e) + " was being sent when the client stopped; its result is unknown and it is not sent again");
        e.state = WriteState::Unknown;
        e.note = "sent when the client stopped; no answer seen";
        store()->setState(e.id, e.state, e.note);
    }
    int queued = 0;
    for (auto& e : entries_) {
        if (e.state != WriteState::Queued) continue;
        ++queued;
        if (e.note.empty()) e.note = "queued when the client stopped";
    }
    if (queued > 0) logLine("outbox: " + std::to_string(queued) + " writes of an earlier run wait to be sent");
    object().start(Pump());
}

platform::OutboxEntry* Requests::find(WriteId id) {
    for (auto& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

Posted Requests::post(const Write& write) {
    const auto& row = endpointRow(write.endpoint);
    if (!isWrite(write.endpoint)) throw std::logic_error("requests: " + std::string(row.path) + " is not a write");
    if (withhold && withhold(write)) {
        logLine("outbox: " + std::string(row.path) + " of " + write.group + " held back by the rehearsal; it is not sent");
        return {.id = --lastWithheld_};
    }
    return record(OutboxEntry{
        .endpoint = std::string(row.path),
        .url = escapeAddress(write.domain + std::string(row.path)),
        .body = formEncode(write.form.pairs()),
        .group = write.group,
    });
}

Posted Requests::record(OutboxEntry entry) {
    load();
    entry.createdMs = std::chrono::duration_cast<std::chrono::milliseconds>(world().now().time_since_epoch()).count();
    // A write that can leave at once is recorded as being sent: one synced commit instead of two
    // before its first byte leaves.
    const bool leavesNow = entry.state == WriteState::Queued && writeEndpointOfPath(entry.endpoint) && dueNow(entry);
    if (leavesNow) entry.state = WriteState::Sending;
    auto added = store() ? store()->add(entry) : platform::OutboxAdded{.error = "there is no outbox"};
    if (!added) {
        logError("outbox: " + entry.endpoint + " of " + entry.group + " cannot be recorded (" + added.error +
                 "); it is not sent");
        return {.error = added.error};
    }
    entry.id = added.id;
    logLine("outbox: recorded " + describe(entry));
    entries_.push_back(std::move(entry));
    // In the frame it was recorded in, as a request sent directly would be.
    if (leavesNow) {
        sending_.push_back(added.id);
        object().start(Send(added.id));
    }
    return {.id = added.id};
}

platform::OutboxWrite Requests::mark(WriteId id, WriteState state, const std::string& note) {
    load();
    OutboxEntry* entry = find(id);
    if (!entry) return {"no such entry"};
    // This run goes by the state in memory; a store that lags behind (a full disk) leaves the
    // cautious state for the next run, as "sending" is read as unknown.
    entry->state = state;
    entry->note = note;
    return store()->setState(id, state, note);
}

void Requests::forget(WriteId id, const std::string& why) {
    load();
    OutboxEntry* entry = find(id);
    if (!entry) return;
    logLine("outbox: " + describe(*entry) + " forgotten: " + why);
    drop(id);
    settle(id, Reply{});  // a task still waiting for it learns that its outcome stays unknown
}

void Requests::drop(WriteId id) {
    if (auto removed = store()->remove(id); !removed)
        logError("outbox: entry " + std::to_string(id) + " stays stored (" + removed.error +
                 "); a restart shows its result as unknown");
    std::erase_if(entries_, [id](const OutboxEntry& e) { return e.id == id; });
    attempts_.erase(id);
}

Task<Reply> Requests::settled(WriteId id) {
    if (id < 0) {  // held back by a rehearsal: it never left
        Reply withheld{.outcome = Outcome::NeverSent};
        withheld.response.error = "held back by the rehearsal";
        co_return withheld;
    }
    load();
    if (auto done = recent_.find(id); done != recent_.end()) co_return done->second;
    if (const OutboxEntry* e = find(id); e && e->state == WriteState::Unknown) co_return Reply{};  // its unknown outcome came before the call
    if (!find(id)) {
        logLine("outbox: entry " + std::to_string(id) + " is no longer kept; its result is not known here");
        co_return Reply{};
    }
    Waiter waiter(*this, id);  // named: g++ 12 may destroy a temporary of a co_await twice
    co_return co_await waiter;
}

void Requests::settle(WriteId id, Reply reply) {
    if (recent_.size() >= kRecentSettlements) recent_.erase(recent_.begin());
    recent_[id] = reply;
    auto found = waiters_.find(id);
    if (found == waiters_.end()) return;
    while (engine::WaitNode* node = found->second->front()) {
        static_cast<Waiter*>(node)->reply = reply;
        world().nextFrameQueue().push(*node);
    }
    waiters_.erase(found);
}

bool Requests::dueNow(const OutboxEntry& e) const {
    if (!sessionUsable()) return false;
    if (auto a = attempts_.find(e.id); a != attempts_.end() && a->second.dueAt > world().time()) return false;
    if (!closesMission(*writeEndpointOfPath(e.endpoint))) return true;
    // The end of a mission waits until the writes recorded before it in its group have left.
    for (const auto& before : entries_) {
        if (before.id == e.id || (e.id != 0 && before.id > e.id)) break;
        if (before.group == e.group && before.state != WriteState::Unknown) return false;
    }
    return true;
}

const OutboxEntry* Requests::nextDue() const {
    for (const auto& e : entries_) {
        if (e.state != WriteState::Queued || !writeEndpointOfPath(e.endpoint)) continue;
        if (std::find(sending_.begin(), sending_.end(), e.id) != sending_.end()) continue;
        if (dueNow(e)) return &e;
    }
    return nullptr;
}

Task<> Requests::Pump() {
    // Named first: g++ 12 destroys a lambda converted inside a co_await expression twice.
    std::function<bool()> due = [this] { return nextDue() != nullptr; };
    for (;;) {
        co_await engine::until(due);
        sendDue();
    }
}

void Requests::sendDue() {
    while (const OutboxEntry* next = nextDue()) {
        sending_.push_back(next->id);
        object().start(Send(next->id));
    }
}

Task<> Requests::Send(WriteId id) {
    struct Leaving {  // also when the task ends with its owner
        std::vector<WriteId>& sending;
        WriteId id;
        ~Leaving() { std::erase(sending, id); }
    } leaving{sending_, id};

    OutboxEntry* entry = find(id);
    if (!entry) co_return;
    const Endpoint endpoint = *writeEndpointOfPath(entry->endpoint);
    Attempts& attempts = attempts_[id];
    // Durable before any byte leaves: a kill from here on leaves it "sending", which the next
    // start reads as unknown. A write recorded as being sent is so already.
    if (auto marked = entry->state == WriteState::Sending ? platform::OutboxWrite{} : mark(id, WriteState::Sending, "being sent");
        !marked) {
        entry->state = WriteState::Queued;
        const double wait = attempts.pause.next(world().services().system->randomUnit());
        logError("outbox: " + describe(*entry) + " cannot be marked as being sent (" + marked.error +
                 "); it is not sent now, tried again in " + secondsText(wait) + " s");
        attempts.dueAt = world().time() + wait;
        co_return;
    }
    auto request = storedWrite(entry->url, endpoint, entry->body, *world().services().prefs);
    Reply reply;
    reply.response = co_await engine::http(std::move(request));
    reply.outcome = outcomeOf(reply.response);

    entry = find(id);
    if (!entry) co_return;  // forgotten meanwhile
    const std::string what = describe(*entry);
    const std::string& error = reply.response.error;
    switch (reply.outcome) {
    case Outcome::Answered:
    case Outcome::Refused:
        if (reply.outcome == Outcome::Refused) logLine("outbox: " + what + " was refused: " + error);
        drop(id);
        settle(id, std::move(reply));
        break;
    case Outcome::NeverSent: {
        const double wait = attempts_[id].pause.next(world().services().system->randomUnit());
        logLine("www error " + error);
        logLine(entry->endpoint + " never reached the server; sending it again in " + secondsText(wait) + " s");
        mark(id, WriteState::Queued, error);
        attempts_[id].dueAt = world().time() + wait;
        attempts_[id].heldBack = true;
        break;
    }
    case Outcome::SessionExpired:
        mark(id, WriteState::Queued, error);
        attempts_[id].heldBack = true;
        sessionExpired(entry->endpoint);
        break;
    case Outcome::Unknown:
        logLine("www error " + error);
        logLine(entry->endpoint + " broke off after it was sent; its result is unknown and it is not sent again");
        mark(id, WriteState::Unknown, error);
        settle(id, std::move(reply));
        break;
    }
}

}  // namespace kest::net
