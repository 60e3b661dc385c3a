#pragma once
// The "laravel_session" cookie: read from the request's cookie header, issued
// with fbLogin and refreshed on the payout and survey answers.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kest::devserver {

inline constexpr std::string_view sessionCookieName = "laravel_session";
inline constexpr int sessionCookieSeconds = 7200;

// The session value in a cookie header value such as "a=b; laravel_session=v".
std::optional<std::string> sessionValueFromCookieHeader(std::string_view headerValue);

// A fresh session value: 40 random lower-case hex digits.
std::string newSessionValue();

// "laravel_session=v; expires=<HTTP date 2 h ahead>; Max-Age=7200; path=/; HttpOnly"
std::string sessionSetCookie(std::string_view value, std::chrono::system_clock::time_point now);

// RFC 7231 date, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(std::chrono::system_clock::time_point when);

}  // namespace kest::devserver
