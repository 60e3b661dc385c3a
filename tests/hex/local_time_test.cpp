/*
 * Checks how date and time texts from the server become wall-clock values, and how such values are
 * compared. A text without an offset is taken as local time just as written, while one with an
 * offset is an instant that is moved to the local zone. Text that cannot be read gives an empty
 * optional. The tests that depend on the zone first create a FixedZone of UTC+8, and the expected
 * values come from one small helper with microsecond steps.
 */
#include "hex/local_time.hpp"

#include <gtest/gtest.h>

#include "zone_fixture.hpp"

namespace kest::testing {
namespace {

using namespace std::chrono;
using hex::LocalDateTime;

// The parts are added to midnight of the given day, so the result has no zone attached and
// compares directly with parsed values.
LocalDateTime local(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0, int us = 0) {
    return LocalDateTime(local_days(year(y) / month(m) / day(d))) + hours(h) + minutes(min) + seconds(s) +
           microseconds(us);
}

TEST(LocalTime, ReadsTheServersDateTimeTexts) {
    // A date alone means midnight, but an hour needs its minutes. With slashes, a leading
    // four-digit number is the year; otherwise the month comes first, so 13/24/2026 fails. The
    // half-day marker may stand before or after the time: 12:30 am is 00:30, 12:00 PM stays 12,
    // and hour 13 with a marker is refused. A fraction of .25 becomes 250000 microseconds.
    const std::pair<const char*, std::optional<LocalDateTime>> cases[] = {
        {"2026-12-24 10:00:00", local(2026, 12, 24, 10)},
        {"2026/12/24 10:00", local(2026, 12, 24, 10)},
        {"2026-12-24T10:00:00", local(2026, 12, 24, 10)},
        {"2026-12-24", local(2026, 12, 24)},
        {" 2026-1-5 7:08:09.25 ", local(2026, 1, 5, 7, 8, 9, 250000)},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"2026-02-30 10:00:00", std::nullopt},
        {"2026-12-24 24:00:00", std::nullopt},
        {"2026-12-24 10", std::nullopt},
        {"2026-12-24 10:00:00 extra", std::nullopt},
        {"12/24/2026 10:00:00 AM", local(2026, 12, 24, 10)},
        {"12/24/2026 12:30 am", local(2026, 12, 24, 0, 30)},
        {"12/24/2026 12:00:00 PM", local(2026, 12, 24, 12)},
        {"12/24/2026 10:00:00 PM", local(2026, 12, 24, 22)},
        {"12/24/2026", local(2026, 12, 24)},
        {"2026/12/24 下午 10:00:00", local(2026, 12, 24, 22)},
        {"2026/12/24 上午 12:05:00", local(2026, 12, 24, 0, 5)},
        {"2026/12/24 10:00:00 下午", local(2026, 12, 24, 22)},
        {"2026/12/24 下午 13:00:00", std::nullopt},
        {"12/24/26 10:00", std::nullopt},
        {"13/24/2026", std::nullopt},
        {"2026-12-24 10:00:00 XM", std::nullopt},
    };
    for (auto& [text, want] : cases) EXPECT_EQ(hex::parseLocalDateTime(text), want) << '"' << text << '"';
}

TEST(LocalTime, TextsWithAnOffsetAreInstantsShownOnTheLocalClock) {
    FixedZone zone;  // UTC+8
    // The offset is taken off and eight hours are added: 10:00:00.5 at -05:00 is 15:00:00.5 UTC
    // and so 23:00:00.5 here, and 10:00 at +0530 is 04:30 UTC and so 12:30. Offset hours need two
    // digits and a sensible range, so +8 and +25:00 are refused.
    const std::pair<const char*, std::optional<LocalDateTime>> cases[] = {
        {"2099-01-01T00:00:00Z", local(2099, 1, 1, 8)},
        {"2026-12-24T10:00:00+08:00", local(2026, 12, 24, 10)},
        {"2026-12-24T10:00:00.5-05:00", local(2026, 12, 24, 23, 0, 0, 500000)},
        {"2026-12-24 10:00:00 +0530", local(2026, 12, 24, 12, 30)},
        {"2026-12-24T23:00:00+00", local(2026, 12, 25, 7)},
        {"2026-12-24T10:00:00+25:00", std::nullopt},
        {"2026-12-24T10:00:00+8", std::nullopt},
        // Instants outside the system clock's nanosecond range (1678 to 2262).
        {"214/6/2T0:0Z", local(214, 6, 2, 8)},
        {"9999-12-31T23:00:00-05:00", local(10000, 1, 1, 12)},
    };
    for (auto& [text, want] : cases) EXPECT_EQ(hex::parseLocalDateTime(text), want) << '"' << text << '"';
}

TEST(LocalTime, EarliestIsYearOneAndDifferencesAreSeconds) {
    EXPECT_EQ(hex::earliestDateTime(), local(1, 1, 1));
    // The result is the second argument minus the first: 1 h 2 min 5.4 s is 3600 + 120 + 5.4 =
    // 3725.4.
    EXPECT_DOUBLE_EQ(hex::secondsBetween(local(2026, 12, 24, 8, 57, 54, 600000), local(2026, 12, 24, 10)), 3725.4);
    // Going back to year 1 gives about -6.39e10 seconds, so the difference has to be negative and
    // must not overflow.
    EXPECT_LT(hex::secondsBetween(local(2026, 12, 24), hex::earliestDateTime()), -6e10);
}

TEST(LocalTime, WallClockOfAnInstantFollowsTheZone) {
    FixedZone zone;
    // The half second must survive the conversion, because the countdown works with fractions.
    EXPECT_EQ(hex::toLocal(FixedZone::at(2026, 12, 24, 8, 57, 54.5)), local(2026, 12, 24, 8, 57, 54, 500000));
    EXPECT_EQ(hex::toLocal(FixedZone::at(2026, 1, 1, 3, 0, 0)), local(2026, 1, 1, 3));
}

}  // namespace
}  // namespace kest::testing
