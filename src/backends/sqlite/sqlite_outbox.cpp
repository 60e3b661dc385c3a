/*
 * Stores outbox entries as rows of one SQLite table, each with a state word and a note that can
 * change until the row is deleted. The statements are prepared once, when the database opens, and
 * each operation borrows one through a StatementUse that resets it at the end of the scope. They
 * share one connection, so its error text and last row id must be read before another call on it
 * replaces them.
 */
#include "backends/sqlite/sqlite_outbox.hpp"

#include "backends/sqlite/sqlite_file.hpp"
#include "engine/log.hpp"

namespace kest::backends {
namespace {

// Raising this needs a matching step in the migration below for each older version, since
// SqliteFile records the new number once the callback returns, whatever it did.
constexpr int kSchemaVersion = 1;

// States as stored: words, so that the file reads plainly and an enum's order never matters.
constexpr const char* stateName(platform::WriteState state) {
    switch (state) {
    case platform::WriteState::Queued: return "queued";
    case platform::WriteState::Sending: return "sending";
    case platform::WriteState::Unknown: return "unknown";
    }
    // Reached only by a value outside the enumerators, which is then stored as the cautious state.
    return "unknown";
}

// A word this client does not know (written by a newer one) is taken as the cautious state:
// its bytes may have left.
platform::WriteState stateOf(const std::string& word) {
    if (word == "queued") return platform::WriteState::Queued;
    if (word == "sending") return platform::WriteState::Sending;
    return platform::WriteState::Unknown;
}

}  // namespace

struct SqliteOutbox::Database {
    explicit Database(const std::filesystem::path& file)
        : db(file, "outbox", kSchemaVersion, [](const SqliteFile& created, int found) {
              // A new file has version 0 and gets the table; one already at version 1 is left
              // alone. AUTOINCREMENT never hands out a deleted entry's id again, so a late
              // setState() or remove() cannot hit a newer entry.
              if (found == 0)
                  created.run("CREATE TABLE outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, endpoint TEXT NOT NULL, "
                              "url TEXT NOT NULL, body BLOB NOT NULL, grp TEXT NOT NULL, created_ms INTEGER NOT NULL, "
                              "state TEXT NOT NULL, note TEXT NOT NULL)");
          }) {
        // Preparing checks the SQL against the schema, so it has to wait until the migration in
        // the initializer has created the table.
        insert = db.prepare("INSERT INTO outbox(endpoint, url, body, grp, created_ms, state, note) "
                            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        update = db.prepare("UPDATE outbox SET state = ?2, note = ?3 WHERE id = ?1");
        erase = db.prepare("DELETE FROM outbox WHERE id = ?1");
        all = db.prepare("SELECT id, endpoint, url, body, grp, created_ms, state, note FROM outbox ORDER BY id");
        relaxed = db.prepare("PRAGMA synchronous = NORMAL");
        strict = db.prepare("PRAGMA synchronous = FULL");
    }

    void setSynchronous(const Statement& pragma) {
        StatementUse use(pragma);
        use.step();
    }

    // Call it directly after the failed step: it takes the connection's current error text, logs
    // it and hands it back as the result.
    platform::OutboxWrite failed(const std::string& what) const {
        platform::OutboxWrite result{db.error()};
        logError("outbox: cannot " + what + ": " + result.error);
        return result;
    }

    SqliteFile db;
    // Declared after db, so that they are destroyed first and finalized before the connection
    // closes.
    Statement insert, update, erase, all, relaxed, strict;
};

SqliteOutbox::SqliteOutbox(const std::filesystem::path& file) : db_(std::make_unique<Database>(file)) {}

// Defined here because the unique_ptr needs the complete Database type to delete it.
SqliteOutbox::~SqliteOutbox() = default;

platform::OutboxAdded SqliteOutbox::add(const platform::OutboxEntry& entry) {
    // The texts and the body are bound without a copy; entry outlives this use, so the pointers
    // stay valid through the step.
    StatementUse use(db_->insert);
    use.bindText(1, entry.endpoint);
    use.bindText(2, entry.url);
    use.bindBlob(3, entry.body);
    use.bindText(4, entry.group);
    use.bindInt(5, entry.createdMs);
    use.bindText(6, stateName(entry.state));
    use.bindText(7, entry.note);
    if (use.step() != SQLITE_DONE) return {.error = db_->failed("record " + entry.endpoint).error};
    // The id is the connection's latest insert, so no other insert may run on this connection
    // between the step and this read.
    return {.id = db_->db.lastInsertId()};
}

platform::OutboxWrite SqliteOutbox::setState(std::int64_t id, platform::WriteState state, const std::string& note) {
    StatementUse use(db_->update);
    use.bindInt(1, id);
    use.bindText(2, stateName(state));
    use.bindText(3, note);
    // An id without a row changes nothing and still ends in SQLITE_DONE, so it counts as success.
    if (use.step() != SQLITE_DONE) return db_->failed("change entry " + std::to_string(id));
    return {};
}

platform::OutboxWrite SqliteOutbox::remove(std::int64_t id) {
    // Not synced on its own: should power fail before the next synced commit, the entry comes
    // back as it was, "sending", which reads as unknown and is never sent again. That saves
    // a sync on every answered write.
    db_->setSynchronous(db_->relaxed);
    platform::OutboxWrite result;
    {
        StatementUse use(db_->erase);
        use.bindInt(1, id);
        if (use.step() != SQLITE_DONE) result = db_->failed("remove entry " + std::to_string(id));
    }
    db_->setSynchronous(db_->strict);
    return result;
}

std::vector<platform::OutboxEntry> SqliteOutbox::list() const {
    std::vector<platform::OutboxEntry> entries;
    StatementUse use(db_->all);
    int result;
    while ((result = use.step()) == SQLITE_ROW) {
        // Result columns count from 0 in the order of the SELECT, unlike bound parameters, which
        // count from 1. Reordering that query means reordering these reads.
        entries.push_back({.id = use.intColumn(0),
                           .endpoint = use.column(1),
                           .url = use.column(2),
                           .body = use.column(3),
                           .group = use.column(4),
                           .createdMs = use.intColumn(5),
                           .state = stateOf(use.column(6)),
                           .note = use.column(7)});
    }
    // Entries read before the failure are still returned, so a caller may get a partial list with
    // only the log telling of it.
    if (result != SQLITE_DONE) logError("outbox: cannot list the entries: " + db_->db.error());
    return entries;
}

}  // namespace kest::backends
