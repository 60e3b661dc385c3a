/*
 * Finds the session value in a request's cookie header and builds the Set-Cookie text that gives a
 * client its value. The value is opaque random hex, so it needs no quoting in either direction. No
 * state is kept here; linking a value to a member is left to the callers.
 */
#include "session.hpp"

#include "secrets.hpp"

#include <cstdio>
#include <ctime>

namespace kest::devserver {
namespace {

// Text of spaces only gives an empty view. For "  a=b " first is 2 and the last non-space 4, so 3
// characters are kept.
std::string_view trimSpaces(std::string_view text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<std::string> sessionValueFromCookieHeader(std::string_view headerValue) {
    while (!headerValue.empty()) {
        auto semicolon = headerValue.find(';');
        std::string_view piece = trimSpaces(headerValue.substr(0, semicolon));
        auto equals = piece.find('=');
        // Only the first equals sign separates, so the value may contain more of them. An empty
        // value is passed over and the search goes on.
        if (equals != std::string_view::npos && piece.substr(0, equals) == sessionCookieName) {
            std::string_view value = piece.substr(equals + 1);
            if (!value.empty()) return std::string(value);
        }
        if (semicolon == std::string_view::npos) break;
        headerValue.remove_prefix(semicolon + 1);
    }
    return std::nullopt;
}

std::string newSessionValue() { return randomHex(20); }

std::string httpDate(std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // gmtime_r fills this local struct, where gmtime would share one buffer between threads.
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // strftime's %a and %b follow the locale; HTTP dates want the English names.
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// The value is inserted unchanged, so it must not contain a semicolon.
std::string sessionSetCookie(std::string_view value, std::chrono::system_clock::time_point now) {
    return std::string(sessionCookieName) + "=" + std::string(value) +
           "; expires=" + httpDate(now + std::chrono::seconds(sessionCookieSeconds)) +
           "; Max-Age=" + std::to_string(sessionCookieSeconds) + "; path=/; HttpOnly";
}

}  // namespace kest::devserver
