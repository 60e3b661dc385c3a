/*
 * Checks that queued writes outlive the store object that took them, by closing a SQLite outbox
 * and opening the same file again. Entries go in through add, change through setState and remove,
 * and are compared with what list returns after reopening. Other tests change the file directly
 * through SQLite, or run the store in a child process whose files cannot grow. A store made as a
 * temporary is closed at the end of its statement, which leaves the file free for the next opener.
 */
#include "backends/sqlite/sqlite_outbox.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "full_disk.hpp"
#include "support/log_capture.hpp"
#include "temp_folder.hpp"

namespace {

using kest::backends::SqliteOutbox;
using kest::platform::OutboxEntry;
using kest::platform::WriteState;
namespace fs = std::filesystem;

OutboxEntry entry(std::string endpoint, std::string body, std::string group = "mission 2") {
    // The endpoint is copied, not moved, because the URL is built from it as well. Id, state and
    // note keep their defaults; the id comes from add.
    return {.endpoint = endpoint, .url = "http://s/" + endpoint, .body = std::move(body), .group = std::move(group),
            .createdMs = 1766620000123};
}

// What a list shows of an entry, compared field by field.
void expectSame(const OutboxEntry& got, const OutboxEntry& want) {
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.endpoint, want.endpoint);
    EXPECT_EQ(got.url, want.url);
    EXPECT_EQ(got.body, want.body);
    EXPECT_EQ(got.group, want.group);
    EXPECT_EQ(got.createdMs, want.createdMs);
    EXPECT_EQ(got.state, want.state);
    EXPECT_EQ(got.note, want.note);
}

class SqliteOutboxTest : public ::testing::Test {
protected:
    // The folder does not exist yet: the store makes it.
    fs::path file() const { return temp_.path() / "data" / "outbox.db"; }

private:
    kest::testing::TempFolder temp_;
};

TEST_F(SqliteOutboxTest, EntriesRoundTripWithRisingIdsAndTheirStatesSurviveReopening) {
    // The second body has a zero byte inside its 31 bytes, so storing it as a C string would lose
    // the tail. The third has an empty body and another group.
    std::vector<OutboxEntry> want = {
        entry("api/app/v1/sendRewards", "msn_id=2&points=10000000000000000000&account=0xab"),
        entry("api/app/v1/addMemberInfoInActivity", std::string("act_id=1&mbrInfo=%e9%99%b3\0tail", 31)),
        entry("api/app/v1/endMsn", "", "mission 3"),
        entry("api/app/v1/increaseTag", "act_id=1&tag=gold"),
    };
    {
        SqliteOutbox outbox(file());
        EXPECT_TRUE(outbox.list().empty());
        std::int64_t last = 0;
        for (auto& e : want) {
            auto added = outbox.add(e);
            ASSERT_TRUE(added) << added.error;
            EXPECT_GT(added.id, last);
            // The returned id goes into the expected entry, for setState and for the comparison
            // later, and becomes the bound that the next id must exceed.
            e.id = last = added.id;
        }
        want[0].state = WriteState::Sending;
        want[0].note = "being sent";
        want[1].state = WriteState::Unknown;
        want[1].note = "Recv failure: Connection reset by peer";
        // The third entry is left alone, so the reopened list has to show a changed and an
        // unchanged state side by side.
        for (const auto& e : {want[0], want[1]}) EXPECT_TRUE(outbox.setState(e.id, e.state, e.note));
        EXPECT_TRUE(outbox.remove(want[3].id));
    }
    // The removed entry had the highest id, the very case in which numbering from the largest
    // remaining row would hand it out again.
    const std::int64_t removed = want.back().id;
    want.pop_back();
    SqliteOutbox outbox(file());
    auto got = outbox.list();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].endpoint);
        expectSame(got[i], want[i]);
    }
    // The id of a removed entry is never given again, so a late answer cannot name another write.
    auto added = outbox.add(entry("api/app/v1/abortMsn", "msn_id=4"));
    EXPECT_GT(added.id, removed);
}

TEST_F(SqliteOutboxTest, AStateWordOfANewerClientReadsAsUnknown) {
    const auto id = SqliteOutbox(file()).add(entry("api/app/v1/endMsn", "msn_id=2")).id;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    // The word is put in behind the store's back, and no WHERE is needed as the table has a single
    // row.
    EXPECT_EQ(sqlite3_exec(db, "UPDATE outbox SET state = 'retrying'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto got = SqliteOutbox(file()).list();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, id);
    EXPECT_EQ(got[0].state, WriteState::Unknown);
}

TEST_F(SqliteOutboxTest, ChangesOnAFullDiskReportFailureAndLeaveTheEntriesAsTheyWere) {
    // This entry is stored and its store closed before the fork, so the child opens a connection
    // of its own.
    const auto id = SqliteOutbox(file()).add(entry("api/app/v1/sendRewards", "msn_id=2")).id;
    const int outcome = kest::testing::onAFullDisk([&] {
        kest::testing::LogCapture log;
        SqliteOutbox outbox(file());
        // 1 MiB is sixteen times the child's file limit, so neither the new body nor the long note
        // can fit.
        const std::string large(1 << 20, 'x');
        auto added = outbox.add(entry("api/app/v1/survey", large));
        auto changed = outbox.setState(id, WriteState::Unknown, large);
        auto entries = outbox.list();
        // Failures leave the child as numbers, since a test assertion failing there would not be
        // seen by the parent.
        if (added || changed) return 2;
        if (added.error.empty() || changed.error.empty() || log.errors().size() < 2) return 3;
        if (entries.size() != 1 || entries[0].state != WriteState::Queued || !entries[0].note.empty()) return 4;
        return 0;
    });
    EXPECT_EQ(outcome, 0) << "2: reported success, 3: no reason or log line, 4: entries changed, 1: threw";
    // The parent has no file limit and reads what the failed changes really left on disk.
    auto entries = SqliteOutbox(file()).list();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, WriteState::Queued);
}

}  // namespace
