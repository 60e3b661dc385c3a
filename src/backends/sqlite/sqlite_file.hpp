#pragma once
// One durable SQLite file of the client's (the preferences, the outbox): created private to
// the user, every commit synced to its write-ahead log, so that what a call reports stored
// survives a crash or a kill. Values only ever enter SQL through bound parameters.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kest::backends {

struct StatementFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

// Leaves a prepared statement ready for its next use once this use ends.
class StatementUse {
public:
    explicit StatementUse(const Statement& statement) : statement_(statement.get()) {}
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

    // The bytes must outlive this use. An empty text must not pass a null pointer: SQLite
    // would store NULL instead of "".
    void bindText(int index, std::string_view text) {
        sqlite3_bind_text(statement_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    void bindBlob(int index, std::string_view bytes) {
        sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    }
    void bindInt(int index, std::int64_t number) { sqlite3_bind_int64(statement_, index, number); }
    int step() { return sqlite3_step(statement_); }
    std::string column(int index) const {
        const void* bytes = sqlite3_column_blob(statement_, index);
        return bytes ? std::string(static_cast<const char*>(bytes), sqlite3_column_bytes(statement_, index)) : std::string();
    }
    std::int64_t intColumn(int index) const { return sqlite3_column_int64(statement_, index); }

private:
    sqlite3_stmt* statement_;
};

class SqliteFile {
public:
    // Opens or creates `file` (mode 0600) and its missing folders (mode 0700), then brings its
    // schema to `schemaVersion` with `migrate(file, found)`, run in one transaction. `what` names the
    // store in messages ("prefs"). Throws std::runtime_error when the file cannot be opened or
    // was written by a newer client.
    template <class Migrate>
    SqliteFile(const std::filesystem::path& file, std::string what, int schemaVersion, Migrate migrate)
        : SqliteFile(file, std::move(what)) {
        run("BEGIN IMMEDIATE");
        const int found = userVersion();
        if (found > schemaVersion)
            throw std::runtime_error(what_ + ": " + name_ + " has schema version " + std::to_string(found) +
                                     ", newer than version " + std::to_string(schemaVersion) +
                                     " that this client knows; it was written by a newer client");
        // An exception leaves the transaction open, and closing the connection rolls it back.
        migrate(static_cast<const SqliteFile&>(*this), found);
        if (found != schemaVersion) run("PRAGMA user_version = " + std::to_string(schemaVersion));
        run("COMMIT");
    }

    Statement prepare(const char* sql) const;
    void run(const std::string& sql) const;
    std::string error() const { return sqlite3_errmsg(connection_.get()); }
    std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(connection_.get()); }
    [[noreturn]] void fail(const std::string& what) const;

private:
    SqliteFile(const std::filesystem::path& file, std::string what);
    int userVersion() const;

    struct ConnectionClose {
        void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
    };
    std::string what_;
    std::string name_;  // the file's name only, for messages
    std::unique_ptr<sqlite3, ConnectionClose> connection_;
};

// Creates the missing folders of `folder`, private to the user.
void makePrivateFolders(const std::filesystem::path& folder, std::string_view what);

}  // namespace kest::backends
