#include "hex/local_time.hpp"

#include <charconv>
#include <ctime>

namespace kest::hex {

using namespace std::chrono;

namespace {

// Reads a run of digits (at most maxDigits) as a number.
std::optional<int> number(std::string_view& text, int maxDigits) {
    int value = 0;
    auto limit = std::min<std::size_t>(text.size(), std::size_t(maxDigits));
    auto [end, ec] = std::from_chars(text.data(), text.data() + limit, value);
    if (ec != std::errc() || value < 0) return std::nullopt;
    text.remove_prefix(std::size_t(end - text.data()));
    return value;
}

bool skip(std::string_view& text, std::string_view oneOf) {
    if (text.empty() || oneOf.find(text.front()) == std::string_view::npos) return false;
    text.remove_prefix(1);
    return true;
}

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Hours:minutes[:seconds[.fraction]] as a duration since midnight.
std::optional<microseconds> timeOfDay(std::string_view text) {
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
        if (skip(text, ".")) {
            if (text.empty()) return std::nullopt;
            long scale = 100000;
            for (; !text.empty() && text.front() >= '0' && text.front() <= '9'; text.remove_prefix(1), scale /= 10)
                micros += (text.front() - '0') * scale;
        }
    }
    if (!text.empty() || *h > 23 || *m > 59 || s > 59) return std::nullopt;
    return hours(*h) + minutes(*m) + seconds(s) + microseconds(micros);
}

}  // namespace

LocalDateTime earliestDateTime() { return LocalDateTime(local_days(year(1) / January / 1)); }

std::optional<LocalDateTime> parseLocalDateTime(std::string_view text) {
    text = trimmed(text);
    auto y = number(text, 4);
    if (!y || !skip(text, "-/")) return std::nullopt;
    auto mo = number(text, 2);
    if (!mo || !skip(text, "-/")) return std::nullopt;
    auto d = number(text, 2);
    if (!d) return std::nullopt;
    year_month_day date{year(*y), month(unsigned(*mo)), day(unsigned(*d))};
    if (*y < 1 || !date.ok()) return std::nullopt;
    LocalDateTime midnight{local_days(date)};
    if (text.empty()) return midnight;
    if (!skip(text, " T")) return std::nullopt;
    auto sinceMidnight = timeOfDay(trimmed(text));
    if (!sinceMidnight) return std::nullopt;
    return midnight + *sinceMidnight;
}

LocalDateTime toLocal(system_clock::time_point instant) {
    auto whole = floor<seconds>(instant);
    std::time_t t = system_clock::to_time_t(time_point_cast<system_clock::duration>(whole));
    std::tm parts{};
    localtime_r(&t, &parts);
    year_month_day date{year(parts.tm_year + 1900), month(unsigned(parts.tm_mon + 1)), day(unsigned(parts.tm_mday))};
    return LocalDateTime(local_days(date)) + hours(parts.tm_hour) + minutes(parts.tm_min) + seconds(parts.tm_sec) +
           duration_cast<microseconds>(instant - whole);
}

double secondsBetween(LocalDateTime from, LocalDateTime to) { return duration<double>(to - from).count(); }

}  // namespace kest::hex
