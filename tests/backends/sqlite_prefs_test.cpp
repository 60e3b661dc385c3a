/*
 * Checks a SQLite-backed store of text settings: exact round trips, survival of a kill and of a
 * full disk, and encryption of some values with a key kept in a file beside the database. Most
 * tests write through one store, close it, and look again through a second one, so that what is
 * read comes from disk. Others change the key file or the database in between to see how the store
 * opens or reads them. Each test gets its own folder from the fixture, which the store's
 * constructor fills.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>

#include "backends/sqlite/sqlite_prefs.hpp"
#include "full_disk.hpp"
#include "support/log_capture.hpp"
#include "temp_folder.hpp"

namespace {

using kest::backends::SqlitePrefs;
namespace fs = std::filesystem;

// The scans of files and log look for the end of this value, SECRETSESSION.
const std::string kCookie = "laravel_session=eyJpdiI6IkSECRETSESSION";

// Reads in binary, so the bytes come back unchanged. A file that cannot be opened gives an empty
// string.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SqlitePrefsTest : public ::testing::Test {
protected:
    // The folder does not exist yet: the store makes it.
    fs::path folder() const { return temp_.path() / "data"; }
    fs::path file() const { return folder() / "prefs.db"; }

private:
    kest::testing::TempFolder temp_;
};

TEST_F(SqlitePrefsTest, UnsetKeyReadsEmptyAndTheFilesArePrivate) {
    SqlitePrefs prefs(file());
    EXPECT_EQ(prefs.get("fbid"), "");
    EXPECT_TRUE(prefs.keys().empty());
    // Opening the store is enough to create the folder, the database and the key file. The modes
    // are octal: 0700 and 0600 leave group and others no access.
    for (const auto& [path, mode] : {std::pair{folder(), 0700}, {file(), 0600}, {folder() / "prefs.key", 0600}}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path.filename();
        // st_mode also holds the file type, which the mask removes.
        EXPECT_EQ(info.st_mode & 0777, static_cast<unsigned>(mode)) << path.filename();
    }
}

TEST_F(SqlitePrefsTest, TextsRoundTripByteExactAcrossReopening) {
    // The two spellings of the same accented word appear both as values and as keys, so a store
    // that normalised text would change a value or merge two keys. The value with a zero byte is
    // three bytes long and must not end at the zero.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"name", "陳小明"},
        {"cafe-nfc", "caf\xC3\xA9"},   // é as one code point
        {"cafe-nfd", "cafe\xCC\x81"},  // e followed by a combining acute accent
        {"caf\xC3\xA9", "key in NFC"},
        {"cafe\xCC\x81", "key in NFD"},
        {"retcodeLog", "0"},
        {"empty", ""},
        {"nul", std::string("a\0b", 3)},
        {"COOKIE", kCookie},
        {"fbToken", "EAAB陳"},
    };
    {
        SqlitePrefs prefs(file());
        for (const auto& [key, value] : entries) prefs.set(key, value);
        prefs.set("name", "王大同");  // a later value replaces the earlier one
    }
    SqlitePrefs prefs(file());
    for (const auto& [key, value] : entries) {
        SCOPED_TRACE(key);
        EXPECT_EQ(prefs.get(key), key == "name" ? "王大同" : value);
    }
    // Setting "name" twice adds no second key, and the key with an empty value still counts
    // although it reads like an unset one.
    EXPECT_EQ(prefs.keys().size(), entries.size());
}

TEST_F(SqlitePrefsTest, ValueSurvivesAKillRightAfterSet) {
    // SIGKILL cannot be caught, so the child's store is never closed and no destructor runs. The
    // values can survive only if set had already handed them to the file.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            SqlitePrefs prefs(file());
            prefs.set("fbid", "1234567890");
            prefs.set("COOKIE", kCookie);
            ::kill(::getpid(), SIGKILL);
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child whose store threw leaves with exit code 1, which must not pass for the kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not reach its kill";

    SqlitePrefs prefs(file());
    EXPECT_EQ(prefs.get("fbid"), "1234567890");
    EXPECT_EQ(prefs.get("COOKIE"), kCookie);
}

TEST_F(SqlitePrefsTest, WriteOnAFullDiskReportsFailureAndKeepsTheOldValue) {
    { SqlitePrefs(file()).set("mbrInfo", "{\"level\":1}"); }
    const int outcome = kest::testing::onAFullDisk([&] {
        // Captured inside the child, because log lines written after the fork stay in the child's
        // memory.
        kest::testing::LogCapture log;
        SqlitePrefs prefs(file());
        // 1 MiB against a limit of 64 KiB, so the write has to fail.
        auto written = prefs.set("mbrInfo", std::string(1 << 20, 'x'));
        if (written) return 2;
        if (written.error.empty() || log.errors().empty()) return 3;
        // The store that has just failed must still serve the old value; the parent checks the
        // same on a fresh store below.
        if (prefs.get("mbrInfo") != "{\"level\":1}") return 4;
        return 0;
    });
    EXPECT_EQ(outcome, 0) << "2: reported success, 3: no reason or log line, 4: old value lost, 1: threw";
    EXPECT_EQ(SqlitePrefs(file()).get("mbrInfo"), "{\"level\":1}");
}

TEST_F(SqlitePrefsTest, LeftoverKeyTemporariesAreRemovedButNotALiveCreators) {
    fs::create_directories(folder());
    // The first three names have six characters after the key file's name, the form of a
    // temporary. "notours" has seven and "other" another beginning, so both must be left alone.
    for (const char* name : {"prefs.key.a1B2c3", "prefs.key.Zz9Yy8", "prefs.key.live01", "prefs.key.notours", "other.a1B2c3"}) {
        std::ofstream(folder() / name) << "0123456789abcdef0123456789abcdef";
    }
    // A client that is creating its key right now holds a lock on its temporary.
    int live = ::open((folder() / "prefs.key.live01").c_str(), O_RDONLY | O_CLOEXEC);
    // A flock belongs to the open file, not to the process, so the store meets this lock as if
    // another client held it.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    // The clean-up happens while the store opens, so the lock is held until the constructor has
    // returned.
    SqlitePrefs prefs(file());
    ::close(live);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder())) left.insert(entry.path().filename().string());
    EXPECT_FALSE(left.contains("prefs.key.a1B2c3"));
    EXPECT_FALSE(left.contains("prefs.key.Zz9Yy8"));
    EXPECT_TRUE(left.contains("prefs.key.live01"));
    EXPECT_TRUE(left.contains("prefs.key.notours"));
    EXPECT_TRUE(left.contains("other.a1B2c3"));
    EXPECT_TRUE(left.contains("prefs.key"));
}

TEST_F(SqlitePrefsTest, ProtectedValuesAreNeverOnDiskInClear) {
    const std::string token = "EAABsbCS1iHgBAPLAINTOKEN";
    auto expectNowhereInClear = [&] {
        // Goes through every file in the folder, so SQLite's side files and the key file are
        // searched too.
        for (const auto& entry : fs::directory_iterator(folder())) {
            std::string bytes = bytesOf(entry.path());
            EXPECT_EQ(bytes.find("SECRETSESSION"), std::string::npos) << entry.path().filename();
            EXPECT_EQ(bytes.find("PLAINTOKEN"), std::string::npos) << entry.path().filename();
        }
    };
    {
        SqlitePrefs prefs(file());
        prefs.set("COOKIE", kCookie);
        prefs.set("fbToken", token);
        // This value is not protected and serves as the control: the scan must find it later.
        prefs.set("email", "plain@example.com");
        expectNowhereInClear();  // the write-ahead log holds the values while the store is open
    }
    // Closing the last connection moves the write-ahead log into the database file, so the scan is
    // repeated on the files as they are left.
    expectNowhereInClear();
    EXPECT_NE(bytesOf(file()).find("plain@example.com"), std::string::npos) << "the scan would not see clear text";
    SqlitePrefs prefs(file());
    EXPECT_EQ(prefs.get("COOKIE"), kCookie);
    EXPECT_EQ(prefs.get("fbToken"), token);
}

TEST_F(SqlitePrefsTest, UndecryptableValueReadsEmptyAndTheLogNamesOnlyTheKey) {
    { SqlitePrefs(file()).set("COOKIE", kCookie); }
    // Another key of 32 bytes is still accepted as a key file, so the store opens and the trouble
    // shows only when the value is read.
    std::ofstream(folder() / "prefs.key", std::ios::binary | std::ios::trunc) << std::string(32, 'k');

    kest::testing::LogCapture log;
    SqlitePrefs prefs(file());
    EXPECT_EQ(prefs.get("COOKIE"), "");
    EXPECT_NE(log.all().find("COOKIE"), std::string::npos);
    EXPECT_EQ(log.all().find("SECRETSESSION"), std::string::npos);
}

TEST_F(SqlitePrefsTest, DamagedKeyFileIsRefused) {
    { SqlitePrefs prefs(file()); }
    std::ofstream(folder() / "prefs.key", std::ios::binary | std::ios::trunc) << "short";
    // A key file of the wrong length stops the constructor; it is not quietly replaced by a new
    // key, which would make the stored protected values unreadable.
    EXPECT_THROW(SqlitePrefs prefs(file()), std::runtime_error);
}

TEST_F(SqlitePrefsTest, NewerSchemaIsRefusedWithAClearError) {
    { SqlitePrefs(file()).set("fbid", "1"); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    // Raises the version directly through SQLite once the store has closed the file, leaving the
    // tables as they were.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    // Caught by hand instead of with EXPECT_THROW, because the whole message is compared.
    try {
        SqlitePrefs prefs(file());
        FAIL() << "a newer schema was opened";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "prefs: prefs.db has schema version 2, newer than version 1 that this client knows; "
                     "it was written by a newer client");
    }
}

}  // namespace
