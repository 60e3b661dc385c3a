#pragma once
// The one way the client sends to the activity server: reads are sent again after pauses until
// answered; writes (anything that changes money, progress or stored answers) are recorded in
// the durable outbox before their first byte leaves and are sent again only when they surely
// never left. A 401 to either opens the sign-in once, and writes wait for the new session.
//
// Lives on an object of its own that survives scene loads, for the whole run; its pump sends
// the writes, also those a previous run left queued. Frame loop only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scheduler.hpp"
#include "engine/singleton.hpp"
#include "engine/task.hpp"
#include "net/backoff.hpp"
#include "net/endpoints.hpp"
#include "net/outcome.hpp"
#include "platform/http.hpp"
#include "platform/outbox.hpp"

namespace kest::net {

struct Reply {
    Outcome outcome = Outcome::Unknown;
    platform::HttpResponse response;
};

// Who answers a read: a 401 of the activity server means its session has expired; another
// server's (a trigger's tag server) is only a failed try. The activity server's sign-in has no
// session yet: its 401 is a refusal like any 4xx.
enum class Peer { ActivityServer, ActivitySignIn, OtherServer };

struct ReadOptions {
    // The log line of a failed try is this followed by the error text.
    std::string errorPrefix = "www error ";
    // Run after each failed try, before the pause (the navigation stage shows Error).
    std::function<void()> onFailure;
    // Tries in all; 0 sends again until an answer comes or the owner ends.
    int tries = 0;
    Peer peer = Peer::ActivityServer;
    // Told each failed try's outcome; true ends the read at once with that reply (no onFailure,
    // no pause), for a server whose word will not change by asking again. Unset: none is.
    std::function<bool(Outcome)> permanent;
};

// A write to the activity server. Writes of a mission belong to `missionGroup(id)`: its end (or
// abort) leaves only once the writes recorded before it in the group have left.
struct Write {
    std::string domain;  // the server base address
    Endpoint endpoint;
    Form form;
    std::string group;
};
std::string missionGroup(int missionId);

using WriteId = std::int64_t;

struct Posted {
    WriteId id = 0;
    std::string error;  // the outbox could not record it (a full disk): it was not sent
    explicit operator bool() const { return error.empty(); }
};

class Requests : public engine::Singleton<Requests> {
public:
    static constexpr const char* objectName = "Requests";

    // Told once per refused session, with the path that met the 401; opens the sign-in.
    std::function<void(const std::string& path)> onSessionExpired;
    // A rehearsal's dry run: a write for which this answers true is neither recorded nor sent.
    // Its caller gets an id of its own (below 0) whose settlement is NeverSent. Unset: all go.
    std::function<bool(const Write& write)> withhold;

    void Start() override;
    void OnDestroy() override;

    // ---- reads
    // Sends `build()` (built afresh for each try, so the cookie is read again) until an answer
    // without error text comes, `options.tries` ran out, or the session expired.
    engine::Task<Reply> read(std::function<platform::HttpRequest()> build, ReadOptions options = {});

    // ---- writes
    // Records the write; it leaves when its turn comes. Nothing is sent when it cannot be
    // recorded.
    Posted post(const Write& write);
    // Waits until the write has been answered, refused, or has met an unknown outcome. A write
    // waiting for a new session or for the network keeps the caller waiting.
    engine::Task<Reply> settled(WriteId id);
    // Forgets a write whose outcome is unknown: the user has been told and dismissed it, or an
    // answer the transport took as unknown proved to be the server's word. `why` is logged.
    void forget(WriteId id, const std::string& why);

    // ---- entries that others send (the chain's signed transfers): recorded, listed and
    // counted here, never sent by the pump.
    Posted record(platform::OutboxEntry entry);
    platform::OutboxWrite mark(WriteId id, platform::WriteState state, const std::string& note);

    // ---- what the screens say (each reads the outbox first, if that has not happened yet)
    // Writes held back: they never reached the server and wait for the next try, wait for a new
    // session, or were left queued by an earlier run. A write on its way is not counted.
    int waiting();
    // Writes whose outcome is unknown, oldest first; the chain's transfers among them.
    std::vector<platform::OutboxEntry> unknown();
    // Whether a reward or the end of `group`'s mission is waiting or unknown.
    bool unsettled(const std::string& group);
    // The entries of the outbox as they are now.
    const std::vector<platform::OutboxEntry>& entries() {
        load();
        return entries_;
    }

    // ---- the connection, as the reads find it
    // Whether a read of the activity server waits for its next try after one that no answer of
    // the server ended (no connection, a broken one, a 5xx): the screens say the connection is
    // down until the read is answered, turned down or ended.
    bool connectionDown() const { return *readsWaitingForServer_ > 0; }

    // ---- the session
    // Whether `cookie` is the one the server last answered 401 to.
    bool isRefused(const std::string& cookie) const { return refusedCookie_ && *refusedCookie_ == cookie; }
    // A sign-in brought a session: nothing is refused any more, and waiting writes go.
    void forgetRefused() { refusedCookie_.reset(); }

private:
    struct Waiter;
    struct Attempts {
        Backoff pause;
        double dueAt = 0;  // world time of the next try
        bool heldBack = false;  // a try failed before it reached the server; counted as waiting
    };

    void load();
    void sessionExpired(const std::string& path);
    bool sessionUsable() const;
    platform::OutboxStore* store() const;
    platform::OutboxEntry* find(WriteId id);
    // Whether `entry` may leave now (a new one, not yet recorded, has id 0).
    bool dueNow(const platform::OutboxEntry& entry) const;
    const platform::OutboxEntry* nextDue() const;
    engine::Task<> Pump();
    void sendDue();
    engine::Task<> Send(WriteId id);
    void settle(WriteId id, Reply reply);
    void drop(WriteId id);

    std::vector<platform::OutboxEntry> entries_;
    std::map<WriteId, Attempts> attempts_;
    // Shared so that the behaviour stays copyable as every behaviour must; never copied in use.
    std::map<WriteId, std::shared_ptr<engine::WaitList>> waiters_;
    std::map<WriteId, Reply> recent_;  // the last settlements, for a caller that asks late
    std::vector<WriteId> sending_;
    std::optional<std::string> refusedCookie_;
    // Shared with the reads under way, which may end after this behaviour.
    std::shared_ptr<int> readsWaitingForServer_ = std::make_shared<int>(0);
    bool loaded_ = false;
    WriteId lastWithheld_ = 0;
};

}  // namespace kest::net
