/*
 * Keeps preferences as key and value rows, passing the values of protected keys through a
 * SecretBox on the way in and out. Membership in protectedKeys_ is checked on both set() and
 * get(), and nothing in the row records it, so a key must stay in the same group for its stored
 * value to read back as written.
 */
#include "backends/sqlite/sqlite_prefs.hpp"

#include "backends/sqlite/secret_box.hpp"
#include "backends/sqlite/sqlite_file.hpp"
#include "engine/log.hpp"

namespace kest::backends {

constexpr int kSchemaVersion = 1;

struct SqlitePrefs::Database {
    explicit Database(const std::filesystem::path& file)
        : db(file, "prefs", kSchemaVersion, [](const SqliteFile& created, int found) {
              if (found == 0) created.run("CREATE TABLE prefs(key TEXT PRIMARY KEY, value BLOB)");
          }) {
        select = db.prepare("SELECT value FROM prefs WHERE key = ?1");
        upsert = db.prepare("INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        listKeys = db.prepare("SELECT key FROM prefs ORDER BY key");
    }

    std::string error() const { return db.error(); }

    SqliteFile db;
    Statement select, upsert, listKeys;
};

SqlitePrefs::SqlitePrefs(const std::filesystem::path& file, KeySet protectedKeys)
    : protectedKeys_(std::move(protectedKeys)) {
    // The key file is handled before the database, so the folder must exist before SqliteFile
    // would create it.
    if (file.has_parent_path()) makePrivateFolders(file.parent_path(), "prefs");
    box_ = std::make_unique<SecretBox>(file.parent_path() / "prefs.key");
    db_ = std::make_unique<Database>(file);
}

SqlitePrefs::~SqlitePrefs() = default;

std::string SqlitePrefs::get(std::string_view key) const {
    StatementUse use(db_->select);
    use.bindText(1, key);
    int result = use.step();
    // No row means the key was never stored. It reads as empty, just as a failed read or
    // decryption does, so callers cannot tell these apart.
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
    // Declared before the use below, because the bytes are bound without a copy and must outlive
    // it.
    const std::string sealed = secret ? box_->seal(value) : std::string();
    StatementUse use(db_->upsert);
    use.bindText(1, key);
    if (secret) {
        // Sealed bytes need not be valid text, so they go in as a blob; get() reads both kinds as
        // raw bytes.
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
    // Keys found before the failure are still returned.
    if (result != SQLITE_DONE) logError("prefs: cannot list the keys: " + db_->error());
    return found;
}

}  // namespace kest::backends
