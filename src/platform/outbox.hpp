#pragma once
// Durable record of the writes the client sends (to the activity server or the chain), so that
// each is sent at most once, a write that surely never left survives a restart, and one whose
// outcome nobody saw is remembered until the user has been told. Used from the frame loop only.
#include <cstdint>
#include <string>
#include <vector>

namespace kest::platform {

enum class WriteState {
    Queued,    // recorded; no byte has left yet
    Sending,   // its bytes may be on their way
    Unknown,   // its bytes may have arrived, but no answer says what became of them
};

struct OutboxEntry {
    std::int64_t id = 0;          // given by the store, rising in the order entries were added
    std::string endpoint;         // the server path ("api/app/v1/endMsn") or the chain call
    std::string url;              // where it goes, in full
    std::string body;             // the bytes sent, exactly; never a session cookie or a key
    std::string group;            // what it belongs to ("mission 12", "gift …"); ordered within
    std::int64_t createdMs = 0;   // milliseconds since the epoch
    WriteState state = WriteState::Queued;
    std::string note;             // what became of its last try, for lists and logs
};

// The outcome of a store operation: empty once durable; otherwise why not (a full disk, a
// broken file), and the stored entries are as they were before.
struct OutboxWrite {
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

struct OutboxAdded {
    std::int64_t id = 0;
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

class OutboxStore {
public:
    virtual ~OutboxStore() = default;
    // Records `entry` (its id is ignored); the id it was given, or why it was not recorded.
    virtual OutboxAdded add(const OutboxEntry& entry) = 0;
    virtual OutboxWrite setState(std::int64_t id, WriteState state, const std::string& note) = 0;
    // An entry settled (answered, refused) or dismissed by the user. Its removal may be lost
    // with power before the next change is made durable; the entry then comes back as it was.
    virtual OutboxWrite remove(std::int64_t id) = 0;
    // Every stored entry, in id order.
    virtual std::vector<OutboxEntry> list() const = 0;
};

}  // namespace kest::platform
