// The reads, the session and what the screens are told; the writes' pump is in outbox_pump.cpp.
#include "net/requests.hpp"

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "net/pref_keys.hpp"
#include "platform/prefs.hpp"
#include "platform/system.hpp"

namespace kest::net {

using engine::Task;
using platform::WriteState;

std::string missionGroup(int missionId) { return "mission " + std::to_string(missionId); }

namespace {

// Counts one read among those waiting for the server while it is marked; a read that ends
// (also with its owner) is no longer counted.
class WaitingMark {
public:
    explicit WaitingMark(std::shared_ptr<int> count) : count_(std::move(count)) {}
    WaitingMark(const WaitingMark&) = delete;
    WaitingMark& operator=(const WaitingMark&) = delete;
    ~WaitingMark() { set(false); }
    void set(bool waiting) {
        if (waiting == marked_) return;
        *count_ += waiting ? 1 : -1;
        marked_ = waiting;
    }

private:
    std::shared_ptr<int> count_;
    bool marked_ = false;
};

bool serverUnreached(Outcome outcome) { return outcome == Outcome::NeverSent || outcome == Outcome::Unknown; }

}  // namespace

void Requests::Start() { load(); }

void Requests::OnDestroy() {
    // Tasks still waiting for a settlement are ended with their own owners; none may resume
    // through a list that is about to go.
    waiters_.clear();
}

Task<Reply> Requests::read(std::function<platform::HttpRequest()> build, ReadOptions options) {
    Backoff pause;
    WaitingMark waiting(readsWaitingForServer_);
    for (int tried = 1;; ++tried) {
        platform::HttpRequest request = build();
        const std::string url = request.url;
        platform::HttpResponse response = co_await engine::http(std::move(request));
        Outcome outcome = outcomeOf(response);
        if (outcome == Outcome::Answered) co_return Reply{outcome, std::move(response)};
        if (outcome == Outcome::SessionExpired && options.peer == Peer::ActivityServer) {
            sessionExpired(url);
            co_return Reply{outcome, std::move(response)};
        }
        waiting.set(options.peer != Peer::OtherServer && serverUnreached(outcome));
        logLine(options.errorPrefix + response.error);
        if (options.permanent && options.permanent(outcome)) co_return Reply{outcome, std::move(response)};
        if (options.onFailure) options.onFailure();
        if (options.tries > 0 && tried >= options.tries) co_return Reply{outcome, std::move(response)};
        co_await engine::seconds(pause.next(world().services().system->randomUnit()));
    }
}

void Requests::sessionExpired(const std::string& path) {
    const std::string cookie = world().services().prefs->get(prefkey::cookie);
    if (isRefused(cookie)) return;  // told already for this session
    refusedCookie_ = cookie;
    logLine(path + " answered 401 Unauthorized: the session has expired; writes wait for a new sign-in");
    if (onSessionExpired) onSessionExpired(path);
}

bool Requests::sessionUsable() const {
    return !isRefused(world().services().prefs->get(prefkey::cookie));
}

int Requests::waiting() {
    load();
    int count = 0;
    // Also while a further try is on its way: against a host that never answers, a try can take
    // the whole connect timeout, and the notice must not go meanwhile.
    for (const auto& e : entries_) {
        if (e.state == WriteState::Unknown || !writeEndpointOfPath(e.endpoint)) continue;
        const auto a = attempts_.find(e.id);
        count += (a != attempts_.end() && a->second.heldBack) || (e.state == WriteState::Queued && !e.note.empty());
    }
    return count;
}

std::vector<platform::OutboxEntry> Requests::unknown() {
    load();
    std::vector<platform::OutboxEntry> found;
    for (const auto& e : entries_)
        if (e.state == WriteState::Unknown) found.push_back(e);
    return found;
}

bool Requests::unsettled(const std::string& group) {
    load();
    for (const auto& e : entries_) {
        auto endpoint = writeEndpointOfPath(e.endpoint);
        if (e.group == group && endpoint && settlesMission(*endpoint)) return true;
    }
    return false;
}

}  // namespace kest::net
