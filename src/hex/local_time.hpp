#pragma once
// Local date-times as servers write them, read leniently. Wall-clock values without a zone:
// differences between two of them ignore daylight-saving changes, as the mission times do.
#include <chrono>
#include <optional>
#include <string_view>

namespace kest::hex {

// Microseconds reach from year 1 to far beyond any mission date.
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

// Year 1, January 1, 00:00:00: what an unreadable text stands for.
LocalDateTime earliestDateTime();

// A date as year-month-day with "-" or "/", or as month/day/year; then optionally " " or "T"
// and hours:minutes[:seconds[.fraction]], on a twelve-hour clock when "AM"/"PM" follows or
// "上午"/"下午" comes before or after; then optionally "Z" or an offset (+08:00, -0500, +08),
// which makes the text an instant, returned as this machine's wall clock. Blanks around the
// text are allowed. Null for anything else or an impossible date.
std::optional<LocalDateTime> parseLocalDateTime(std::string_view text);

// The wall-clock reading of `instant` in the process's time zone.
LocalDateTime toLocal(std::chrono::system_clock::time_point instant);
LocalDateTime toLocal(std::chrono::sys_time<std::chrono::microseconds> instant);

// (to − from) in seconds.
double secondsBetween(LocalDateTime from, LocalDateTime to);

}  // namespace kest::hex
