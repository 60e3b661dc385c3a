#include "backends/sqlite/sqlite_prefs.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "backends/sqlite/secret_box.hpp"
#include "engine/log.hpp"

namespace kest::backends {
namespace {

constexpr int kSchemaVersion = 1;

struct ConnectionClose {
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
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
    int step() { return sqlite3_step(statement_); }
    std::string column(int index) const {
        const void* bytes = sqlite3_column_blob(statement_, index);
        return bytes ? std::string(static_cast<const char*>(bytes), sqlite3_column_bytes(statement_, index)) : std::string();
    }

private:
    sqlite3_stmt* statement_;
};

// Creates the missing folders of `folder`, private to the user.
void makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::runtime_error("prefs: cannot create the folder " + partial.filename().string() + ": " + std::strerror(errno));
        }
    }
}

// SQLite would create the file readable by everyone; make it first, private to the user. Its
// journal files take the same mode.
void createPrivateFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

}  // namespace

struct SqlitePrefs::Database {
    explicit Database(const std::filesystem::path& file) : name(file.filename().string()) {
        sqlite3* opened = nullptr;
        int result = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        connection.reset(opened);
        if (result != SQLITE_OK) fail("cannot open");
        sqlite3_busy_timeout(opened, 5000);
        // Each commit is synced to the write-ahead log, so a value survives a crash once set.
        run("PRAGMA journal_mode = WAL");
        run("PRAGMA synchronous = FULL");
        migrate();
        select = prepare("SELECT value FROM prefs WHERE key = ?1");
        upsert = prepare("INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        listKeys = prepare("SELECT key FROM prefs ORDER BY key");
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("prefs: " + what + " " + name + ": " + sqlite3_errmsg(connection.get()));
    }

    Statement prepare(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(connection.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            fail("cannot prepare a statement for");
        }
        return Statement(statement);
    }

    void run(const std::string& sql) const {
        Statement statement = prepare(sql.c_str());
        int result;
        while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {}
        if (result != SQLITE_DONE) fail("cannot set up");
    }

    int schemaVersion() const {
        Statement statement = prepare("PRAGMA user_version");
        if (sqlite3_step(statement.get()) != SQLITE_ROW) fail("cannot read the schema version of");
        return sqlite3_column_int(statement.get(), 0);
    }

    // Each case brings a database of that version one step on; a new version adds a case.
    // An exception leaves the transaction open, and closing the connection rolls it back.
    void migrate() const {
        run("BEGIN IMMEDIATE");
        const int found = schemaVersion();
        switch (found) {
        case 0:
            run("CREATE TABLE prefs(key TEXT PRIMARY KEY, value BLOB)");
            [[fallthrough]];
        case kSchemaVersion:
            break;
        default:
            throw std::runtime_error("prefs: " + name + " has schema version " + std::to_string(found) +
                                     ", newer than version " + std::to_string(kSchemaVersion) +
                                     " that this client knows; it was written by a newer client");
        }
        if (found != kSchemaVersion) run("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        run("COMMIT");
    }

    std::string error() const { return sqlite3_errmsg(connection.get()); }

    const std::string name;  // the file's name only, for messages
    std::unique_ptr<sqlite3, ConnectionClose> connection;
    Statement select, upsert, listKeys;
};

SqlitePrefs::SqlitePrefs(const std::filesystem::path& file, KeySet protectedKeys)
    : protectedKeys_(std::move(protectedKeys)) {
    if (file.has_parent_path()) makeFolders(file.parent_path());
    box_ = std::make_unique<SecretBox>(file.parent_path() / "prefs.key");
    createPrivateFile(file);
    db_ = std::make_unique<Database>(file);
}

SqlitePrefs::~SqlitePrefs() = default;

std::string SqlitePrefs::get(std::string_view key) const {
    StatementUse use(db_->select);
    use.bindText(1, key);
    int result = use.step();
    if (result == SQLITE_DONE) return {};
    if (result != SQLITE_ROW) {
        logError("prefs: cannot read \"" + std::string(key) + "\": " + db_->error());
        return {};
    }
    std::string stored = use.column(0);
    if (!protectedKeys_.contains(key)) return stored;
    if (auto plain = box_->open(stored)) return *plain;
    logError("prefs: the stored value of \"" + std::string(key) + "\" cannot be decrypted; reading it as empty");
    return {};
}

platform::PrefWrite SqlitePrefs::set(std::string_view key, std::string_view value) {
    const bool secret = protectedKeys_.contains(key);
    const std::string sealed = secret ? box_->seal(value) : std::string();
    StatementUse use(db_->upsert);
    use.bindText(1, key);
    if (secret) {
        use.bindBlob(2, sealed);
    } else {
        use.bindText(2, value);
    }
    if (use.step() == SQLITE_DONE) return {};
    platform::PrefWrite failed{db_->error()};
    logError("prefs: cannot store \"" + std::string(key) + "\": " + failed.error + "; its previous value stays");
    return failed;
}

std::vector<std::string> SqlitePrefs::keys() const {
    std::vector<std::string> found;
    StatementUse use(db_->listKeys);
    int result;
    while ((result = use.step()) == SQLITE_ROW) found.push_back(use.column(0));
    if (result != SQLITE_DONE) logError("prefs: cannot list the keys: " + db_->error());
    return found;
}

}  // namespace kest::backends
