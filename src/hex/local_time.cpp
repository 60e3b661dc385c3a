/*
 * Turns dates written in a small family of forms into wall-clock times, and instants into the
 * same. The readers take a view by reference and cut off what they have recognised, so
 * parseLocalDateTime can chain them from left to right: date, half of the day, time, zone. A
 * malformed date, time or zone ends the parse with an empty result, and so do leftover characters.
 * A text with a UTC offset goes through toLocal; one without is taken as local already.
 */
#include "hex/local_time.hpp"

#include <charconv>
#include <ctime>

namespace kest::hex {

using namespace std::chrono;

namespace {

// Reads a run of digits (at least minDigits, at most maxDigits) as a number.
std::optional<int> number(std::string_view& text, int maxDigits, int minDigits = 1) {
    int value = 0;
    auto limit = std::min<std::size_t>(text.size(), std::size_t(maxDigits));
    auto [end, ec] = std::from_chars(text.data(), text.data() + limit, value);
    // from_chars takes a minus sign, so a negative value is turned down; text moves on only after
    // success.
    if (ec != std::errc() || value < 0 || end - text.data() < minDigits) return std::nullopt;
    text.remove_prefix(std::size_t(end - text.data()));
    return value;
}

bool skip(std::string_view& text, std::string_view oneOf) {
    if (text.empty() || oneOf.find(text.front()) == std::string_view::npos) return false;
    text.remove_prefix(1);
    return true;
}

// The word must be given in capitals, as only the text's ASCII letters are raised; the bytes of
// the Chinese words compare unchanged.
bool skipWord(std::string_view& text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    text.remove_prefix(word.size());
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void skipBlanks(std::string_view& text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
}

std::string_view trimmed(std::string_view text) {
    skipBlanks(text);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Year-month-day with "-" or "/", or month/day/year (a four-digit year last).
std::optional<year_month_day> date(std::string_view& text) {
    auto first = number(text, 4);
    if (!first) return std::nullopt;
    // Remembered so that both separators must agree: 2024-05/31 is refused.
    const char separator = text.empty() ? '\0' : text.front();
    if (!skip(text, "-/")) return std::nullopt;
    auto second = number(text, 2);
    if (!second || !skip(text, std::string_view(&separator, 1))) return std::nullopt;
    auto third = number(text, 4);
    if (!third) return std::nullopt;
    int y = *first, m = *second, d = *third;
    // 5/31/2024 has a first number below 100, so y = 2024, m = 5, d = 31.
    if (*first < 100) {  // month/day/year
        if (*third < 1000) return std::nullopt;
        y = *third;
        m = *first;
        d = *second;
    } else if (*third > 31) {
        return std::nullopt;
    }
    year_month_day ymd{year(y), month(unsigned(m)), day(unsigned(d))};
    // ok() knows month lengths and leap years: 2023-02-29 is refused.
    if (y < 1 || !ymd.ok()) return std::nullopt;
    return ymd;
}

enum class Half { None, Morning, Afternoon };

// "AM"/"PM" (any case) or "上午"/"下午".
Half half(std::string_view& text) {
    if (skipWord(text, "AM") || skipWord(text, "上午")) return Half::Morning;
    if (skipWord(text, "PM") || skipWord(text, "下午")) return Half::Afternoon;
    return Half::None;
}

// Hours:minutes[:seconds[.fraction]] as a duration since midnight; hours on a twelve-hour
// clock when a half of the day is given.
std::optional<microseconds> timeOfDay(std::string_view& text, Half dayHalf) {
    auto h = number(text, 2);
    if (!h || !skip(text, ":")) return std::nullopt;
    auto m = number(text, 2);
    if (!m) return std::nullopt;
    int s = 0;
    long micros = 0;
    if (skip(text, ":")) {
        auto sec = number(text, 2);
        if (!sec) return std::nullopt;
        s = *sec;
        if (skip(text, ".,")) {
            if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
            // The first digit counts tenths: .25 gives 200000 + 50000 microseconds. From the
            // seventh digit on scale is 0, so the rest is read but adds nothing.
            long scale = 100000;
            for (; !text.empty() && text.front() >= '0' && text.front() <= '9'; text.remove_prefix(1), scale /= 10)
                micros += (text.front() - '0') * scale;
        }
    }
    int hour = *h;
    if (dayHalf != Half::None) {
        if (hour < 1 || hour > 12) return std::nullopt;
        // 12 wraps to 0 first: 12 AM is 0, 12 PM is 12, 3 PM is 15.
        hour = hour % 12 + (dayHalf == Half::Afternoon ? 12 : 0);
    }
    if (hour > 23 || *m > 59 || s > 59) return std::nullopt;
    return hours(hour) + minutes(*m) + seconds(s) + microseconds(micros);
}

// "Z", or "+hh:mm", "+hhmm", "+hh" (or "-"): the offset from UTC. Empty when there is none.
std::optional<std::optional<minutes>> zone(std::string_view& text) {
    // Two layers: an empty outer value means malformed text, an empty inner one means no zone was
    // written.
    if (text.empty()) return std::optional<minutes>{};
    if (skip(text, "Zz")) return std::optional<minutes>{minutes(0)};
    const bool behind = text.front() == '-';
    if (!skip(text, "+-")) return std::nullopt;
    auto h = number(text, 2, 2);
    if (!h) return std::nullopt;
    int m = 0;
    if (!text.empty()) {
        skip(text, ":");
        auto mm = number(text, 2, 2);
        if (!mm) return std::nullopt;
        m = *mm;
    }
    if (*h > 23 || m > 59) return std::nullopt;
    minutes offset = hours(*h) + minutes(m);
    // The sign covers hours and minutes alike: -05:30 is -330 minutes.
    return std::optional<minutes>{behind ? -offset : offset};
}

}  // namespace

LocalDateTime earliestDateTime() { return LocalDateTime(local_days(year(1) / January / 1)); }

std::optional<LocalDateTime> parseLocalDateTime(std::string_view text) {
    text = trimmed(text);
    auto ymd = date(text);
    if (!ymd) return std::nullopt;
    LocalDateTime midnight{local_days(*ymd)};
    if (text.empty()) return midnight;
    if (!skip(text, " \tT")) return std::nullopt;
    skipBlanks(text);
    Half dayHalf = half(text);
    skipBlanks(text);
    auto sinceMidnight = timeOfDay(text, dayHalf);
    if (!sinceMidnight) return std::nullopt;
    skipBlanks(text);
    if (dayHalf == Half::None) {
        dayHalf = half(text);
        if (dayHalf != Half::None) {
            // The half came after the time: read the hours again on a twelve-hour clock.
            auto h = duration_cast<hours>(*sinceMidnight).count();
            // Only the difference is added, so the minutes stay: 12:30 AM moves by -12 hours to
            // 0:30, 3:05 PM by +12 to 15:05.
            if (h < 1 || h > 12) return std::nullopt;
            *sinceMidnight += hours((h % 12 + (dayHalf == Half::Afternoon ? 12 : 0)) - h);
        }
        skipBlanks(text);
    }
    auto offset = zone(text);
    // Anything left over, such as a second AM or PM, spoils the whole text.
    if (!offset || !text.empty()) return std::nullopt;
    LocalDateTime written = midnight + *sinceMidnight;
    // With an offset the work goes on: 15:05+08:00 less 480 minutes is 07:05 UTC, which toLocal
    // then converts.
    if (!*offset) return written;
    // A time with its offset from UTC is an instant: shown as this machine's wall clock.
    return toLocal(sys_time<microseconds>{written.time_since_epoch() - duration_cast<microseconds>(**offset)});
}

LocalDateTime toLocal(system_clock::time_point instant) { return toLocal(time_point_cast<microseconds>(instant)); }

// In microseconds, which reach every year a date can name; the system clock's nanoseconds end
// before 1678 and after 2262.
LocalDateTime toLocal(sys_time<microseconds> instant) {
    // Rounds down before 1970 as well, so the remainder added back below is not negative: -0.25 s
    // splits into -1 s and 0.75 s.
    auto whole = floor<seconds>(instant);
    std::time_t t = std::time_t(whole.time_since_epoch().count());
    std::tm parts{};
    // Applies the zone rules in force at that instant, daylight saving included.
    localtime_r(&t, &parts);
    year_month_day date{year(parts.tm_year + 1900), month(unsigned(parts.tm_mon + 1)), day(unsigned(parts.tm_mday))};
    return LocalDateTime(local_days(date)) + hours(parts.tm_hour) + minutes(parts.tm_min) + seconds(parts.tm_sec) +
           duration_cast<microseconds>(instant - whole);
}

// Positive when the second time is the later one. Both are clock readings, so a daylight-saving
// change between them is not allowed for.
double secondsBetween(LocalDateTime from, LocalDateTime to) { return duration<double>(to - from).count(); }

}  // namespace kest::hex
