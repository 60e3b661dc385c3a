/*
 * Feeds response headers to GetSessionId and checks which cookie text ends up in the preferences.
 * Each capture case starts with a stored value of old, so a result of old means that nothing was
 * taken. A separate test makes the store fail and checks both the value that stays and the line
 * that is logged.
 */
#include "net/cookie.hpp"

#include <gtest/gtest.h>

#include "support/fake_prefs.hpp"
#include "support/log_capture.hpp"

namespace kest::net {
namespace {

struct CaptureCase {
    const char* what;  // the test's name
    platform::HeaderList headers;
    std::string expected;  // "COOKIE" afterwards; it starts as "old"
};
// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.what; }

class CookieCapture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CookieCapture, StoresTheSessionPieceOnly) {
    kest::testing::FakePrefs prefs;
    prefs.set("COOKIE", "old");
    GetSessionId(GetParam().headers, prefs);
    EXPECT_EQ(prefs.get("COOKIE"), GetParam().expected);
}

// The header is cut at semicolons and a piece counts when it starts with the name, so the space in
// the second XSRF-TOKEN case leaves old in place. The header's name matches in upper or lower
// case, the cookie's only as written. The lambda turns what into the test's name, so it must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Headers, CookieCapture,
    ::testing::Values(
        CaptureCase{"AttributesDropped",
                    {{"Set-Cookie", "laravel_session=abc; expires=Wed, 01 Jan 2031 00:00:00 GMT; "
                                    "path=/; httponly"}},
                    "laravel_session=abc"},
        CaptureCase{"LowerCaseName", {{"set-cookie", "laravel_session=abc"}}, "laravel_session=abc"},
        CaptureCase{"UpperCaseName", {{"SET-COOKIE", "laravel_session=abc"}}, "laravel_session=abc"},
        CaptureCase{"AfterOtherCookieWithoutSpace",
                    {{"Set-Cookie", "XSRF-TOKEN=x;laravel_session=abc; path=/"}},
                    "laravel_session=abc"},
        CaptureCase{"AfterOtherCookieWithSpace",
                    {{"Set-Cookie", "XSRF-TOKEN=x; laravel_session=abc"}}, "old"},
        CaptureCase{"BareName", {{"Set-Cookie", "laravel_session"}}, "laravel_session"},
        CaptureCase{"ValueMayHoldEquals",
                    {{"Set-Cookie", "laravel_session=a=b; path=/"}}, "laravel_session=a=b"},
        CaptureCase{"LaterHeaderOverwrites",
                    {{"Set-Cookie", "laravel_session=first"},
                     {"Content-Type", "text/html"},
                     {"Set-Cookie", "laravel_session=second; path=/"}},
                    "laravel_session=second"},
        CaptureCase{"LaterHeaderWithoutCookieKeepsEarlier",
                    {{"Set-Cookie", "laravel_session=first"}, {"Set-Cookie", "XSRF-TOKEN=x"}},
                    "laravel_session=first"},
        CaptureCase{"NoMatchKeepsValue",
                    {{"Set-Cookie", "Laravel_Session=abc"},
                     {"Cookie", "laravel_session=abc"},
                     {"X-Set-Cookie", "laravel_session=abc"}},
                    "old"},
        CaptureCase{"NoHeaders", {}, "old"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(CookieCaptureFailure, AWriteThatFailsIsLoggedWithoutTheCookie) {
    kest::testing::FakePrefs prefs;
    prefs.set("COOKIE", "old");
    // Set after old is stored, so that only the write under test meets the failure.
    prefs.failWrites = "database or disk is full";
    kest::testing::LogCapture log;
    GetSessionId({{"Set-Cookie", "laravel_session=s3cr3t; path=/"}}, prefs);
    EXPECT_EQ(prefs.get("COOKIE"), "old");
    EXPECT_EQ(log.errors(), std::vector<std::string>{
                                "net: the sign-in could not be kept: database or disk is full; the stored session stays"});
}

}  // namespace
}  // namespace kest::net
