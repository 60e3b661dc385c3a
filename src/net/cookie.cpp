/*
 * Picks the session cookie out of an answer's headers and stores it as "name=value", ready to be
 * sent back as it is. Each header that has the piece overwrites the one before, so the last wins.
 */
#include "net/cookie.hpp"

#include <algorithm>
#include <string_view>

#include "engine/log.hpp"
#include "net/pref_keys.hpp"

namespace kest::net {
namespace {

constexpr std::string_view sessionCookieName = "laravel_session";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, {}, lower, lower);
}

// The session piece of one Set-Cookie value, or empty. Pieces keep their leading spaces, so
// " laravel_session=…" after "; " is deliberately not a match.
std::string_view sessionPiece(std::string_view value) {
    for (;;) {
        const auto end = value.find(';');
        const auto piece = value.substr(0, end);
        // Compares the whole name up to "=": "laravel_session=abc; Path=/" yields
        // "laravel_session=abc", while "laravel_session2=abc" does not match.
        if (piece.substr(0, piece.find('=')) == sessionCookieName) return piece;
        if (end == std::string_view::npos) return {};
        value.remove_prefix(end + 1);
    }
}

}  // namespace

void GetSessionId(const platform::HeaderList& responseHeaders, platform::Prefs& prefs) {
    for (const auto& [name, value] : responseHeaders) {
        if (!equalsIgnoringCase(name, "SET-COOKIE")) continue;
        const auto piece = sessionPiece(value);
        if (piece.empty()) continue;
        // A refused write does not end the loop, so a later header can still be stored.
        if (auto written = prefs.set(prefkey::cookie, piece); !written) {
            logError("net: the sign-in could not be kept: " + written.error + "; the stored session stays");
        }
    }
}

}  // namespace kest::net
