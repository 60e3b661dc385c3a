// `kest outbox list`: one line per write, oldest first, with outside texts made safe.
#include <gtest/gtest.h>

#include <sstream>

#include "app/outbox_command.hpp"
#include "support/fake_outbox.hpp"

namespace kest::testing {
namespace {

// The empty case comes first, on its own stream, because it prints a sentence and not zero lines,
// and still returns 0.
TEST(OutboxCommand, ListsEachWriteOnALineWithItsStateAndNoControlBytes) {
    FakeOutbox outbox;
    std::ostringstream empty;
    EXPECT_EQ(app::listOutbox(outbox, empty), 0);
    EXPECT_EQ(empty.str(), "the outbox is empty\n");

    // The note holds a CR LF, so a raw copy would let one write print a second line that looks
    // like an entry of its own.
    outbox.add({.endpoint = "api/app/v1/sendRewards", .url = "http://s/api/app/v1/sendRewards",
                .body = "msn_id=2&points=1", .group = "mission 2", .createdMs = 1767225600000,
                .state = platform::WriteState::Unknown, .note = "Recv failure\r\nforged line"});
    outbox.add({.endpoint = "api/app/v1/endMsn", .url = "http://s/api/app/v1/endMsn", .body = "msn_id=2",
                .group = "mission 2", .createdMs = 1767225601000});
    std::ostringstream out;
    EXPECT_EQ(app::listOutbox(outbox, out), 0);
    // The line break comes out as the visible characters \r\n. The second write set neither state
    // nor note: it reads "queued", and its empty note leaves four blanks, two separators side by
    // side.
    EXPECT_EQ(out.str(),
              "1  unknown  2026-01-01T00:00:00Z  mission 2  api/app/v1/sendRewards  http://s/api/app/v1/sendRewards  "
              "Recv failure\\r\\nforged line  msn_id=2&points=1\n"
              "2  queued  2026-01-01T00:00:01Z  mission 2  api/app/v1/endMsn  http://s/api/app/v1/endMsn    msn_id=2\n");
}

}  // namespace
}  // namespace kest::testing
