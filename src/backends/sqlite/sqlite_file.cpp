/*
 * Opens one SQLite connection on a file private to its user and offers prepared statements,
 * one-shot SQL and error messages naming the store and the file. The private constructor prepares
 * the folders, the file and the connection; the templated one in the header delegates to it, then
 * runs the migration. The SQLite errors detected here end in fail(), which reads the connection's
 * latest error text.
 */
#include "backends/sqlite/sqlite_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kest::backends {
namespace {

// SQLite would create the file readable by everyone; make it first, private to the user. Its
// journal files take the same mode.
void createPrivateFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

}  // namespace

void makePrivateFolders(const std::filesystem::path& folder, std::string_view what) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // For "/a/b" this tries "/", "/a" and "/a/b" in turn; folders that already exist answer
        // EEXIST and are passed over.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::runtime_error(std::string(what) + ": cannot create the folder " + partial.filename().string() + ": " +
                                     std::strerror(errno));
        }
    }
}

SqliteFile::SqliteFile(const std::filesystem::path& file, std::string what)
    : what_(std::move(what)), name_(file.filename().string()) {
    if (file.has_parent_path()) makePrivateFolders(file.parent_path(), what_);
    createPrivateFile(file);
    sqlite3* opened = nullptr;
    int result = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Taken over before the result is checked, because SQLite usually returns a handle even on
    // failure; fail() reads its message and it still has to be closed.
    connection_.reset(opened);
    if (result != SQLITE_OK) fail("cannot open");
    sqlite3_busy_timeout(opened, 5000);
    run("PRAGMA journal_mode = WAL");
    run("PRAGMA synchronous = FULL");
}

void SqliteFile::fail(const std::string& what) const {
    throw std::runtime_error(what_ + ": " + what + " " + name_ + ": " + error());
}

Statement SqliteFile::prepare(const char* sql) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(connection_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        fail("cannot prepare a statement for");
    }
    return Statement(statement);
}

void SqliteFile::run(const std::string& sql) const {
    Statement statement = prepare(sql.c_str());
    int result;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {}
    if (result != SQLITE_DONE) fail("cannot set up");
}

int SqliteFile::userVersion() const {
    // SQLite reports 0 for a new database, which the migrations take as "create the tables".
    Statement statement = prepare("PRAGMA user_version");
    if (sqlite3_step(statement.get()) != SQLITE_ROW) fail("cannot read the schema version of");
    return sqlite3_column_int(statement.get(), 0);
}

}  // namespace kest::backends
