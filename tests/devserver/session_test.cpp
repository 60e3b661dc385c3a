// The session cookie: issued by fbLogin, required by every other endpoint.
#include "running_server.hpp"
#include "session.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace kest::devserver::testing {
namespace {

const std::string form = "application/x-www-form-urlencoded";
// Has the form of an address, 0x and 40 hex digits. It must stay above sessionRequests, which is
// built from it: constants in one file are initialised in the order they are written.
const std::string wallet = "0x" + std::string(40, 'a');

TEST(DevServerSession, FbLoginSetsTheSessionCookieWithItsAttributes) {
    RunningServer server;
    // Clock readings on both sides of the request bracket the moment at which the server worked
    // out the expiry.
    auto before = std::chrono::system_clock::now();
    auto result = server.client().Post("/api/app/v1/fbLogin", "fb_id=42&os_id=test&name=a&email=b&photo=c", form);
    auto after = std::chrono::system_clock::now();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(jsonBody(result), nlohmann::json({{"retCode", 0}, {"response", "ok"}}));

    std::smatch parts;
    std::string setCookie = result->get_header_value("Set-Cookie");
    // regex_match must cover the whole header, so a missing, extra or reordered attribute fails.
    // Max-Age of 7200 seconds is the same two hours that the expiry is checked against below.
    ASSERT_TRUE(std::regex_match(setCookie, parts,
                                 std::regex("laravel_session=[0-9a-f]{40}; expires=(.+); Max-Age=7200; path=/; HttpOnly")))
        << setCookie;
    std::string expires = parts[1];
    // An HTTP date has whole seconds, and the second may change during the request. With readings
    // at 10:00:00.9 and 10:00:01.1, both 12:00:00 and 12:00:01 are right.
    EXPECT_TRUE(expires == httpDate(before + std::chrono::hours(2)) || expires == httpDate(after + std::chrono::hours(2)))
        << expires;
}

TEST(DevServerSession, FbLoginWithoutFbIdIsRefusedInAReadableEnvelope) {
    RunningServer server;
    auto result = server.client().Post("/api/app/v1/fbLogin", "os_id=test&name=a", form);
    ASSERT_TRUE(result);
    // This refusal travels in a 200 answer with a non-zero retCode, unlike a missing session,
    // which is a 401. It must not hand out a cookie either.
    EXPECT_EQ(result->status, 200);
    auto body = jsonBody(result);
    EXPECT_EQ(body["retCode"], 1);
    EXPECT_FALSE(body["response"].get<std::string>().empty());
    EXPECT_FALSE(result->has_header("Set-Cookie"));
}

// One request that is complete apart from its session, so that a refusal can only be due to the
// cookie. The body is used for POST alone.
struct SessionRequest {
    const char* method;
    std::string path;
    std::string body;
};

// The requests run in this order against one server and one session, so what an earlier one
// changes is there for the later ones: sendRewards for msn_id 2 follows the endMsn that reports it
// completed. The points are 10^19 base units, or 10 tokens, and the survey answers decode to ["1",
// ""]. The survey path really begins with two slashes.
const std::vector<SessionRequest> sessionRequests = {
    {"GET", "/api/app/v1/checkAppVersion", ""},
    {"GET", "/api/app/v1/getActList", ""},
    {"GET", "/api/app/v1/getActInfo?act_id=1", ""},
    {"GET", "/api/app/v1/getMsnList?app_version=2&act_id=1", ""},
    {"GET", "/api/app/v1/getMsnInfo?msn_id=2", ""},
    {"GET", "/api/app/v1/getMemActInfo?act_id=1", ""},
    {"GET", "/api/app/v1/getBalance?account=" + wallet + "&act_id=1", ""},
    {"GET", "/api/app/v1/getBalance?account=" + wallet, ""},
    {"POST", "/api/app/v1/endMsn", "msn_id=2&completed=true&data="},
    {"POST", "/api/app/v1/abortMsn", "msn_id=2"},
    {"POST", "/api/app/v1/increaseTag", "act_id=1&tag=silver"},
    {"POST", "/api/app/v1/addMemberInfoInActivity", "act_id=1&mbrInfo="},
    {"POST", "/api/app/v1/sendRewards", "msn_id=2&points=10000000000000000000&account=" + wallet},
    {"POST", "//api/app/v1/survey", "sheetid=sheet-city-1&user=42&answers=%5b%221%22%2c%20%22%22%5d"},
};

httplib::Result send(httplib::Client& client, const SessionRequest& request, const httplib::Headers& headers) {
    if (std::string(request.method) == "GET") return client.Get(request.path, headers);
    return client.Post(request.path, headers, request.body, form);
}

TEST(DevServerSession, EveryOtherEndpointAnswers401WithoutAKnownSession) {
    RunningServer server;
    std::string cookie = server.login("42");
    auto client = server.client();
    for (const auto& request : sessionRequests) {
        SCOPED_TRACE(request.path);
        // Three ways to have no session: no cookie header, an empty one, and a value of the right
        // form, 40 hex digits, that this server did not issue.
        for (const auto& headers : {httplib::Headers{}, withCookie(""), withCookie("laravel_session=" + std::string(40, '0'))}) {
            auto refused = send(client, request, headers);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->status, 401);
            EXPECT_TRUE(isRefusalEnvelope(jsonBody(refused))) << refused->body;
        }
        // The same request with the real cookie must succeed, which proves that the refusals above
        // were not caused by a bad parameter.
        auto accepted = send(client, request, withCookie(cookie));
        ASSERT_TRUE(accepted);
        EXPECT_EQ(accepted->status, 200) << accepted->body;
        // The default of -1 makes an answer without a retCode fail here, where a default of 0
        // would let it pass.
        EXPECT_EQ(jsonBody(accepted).value("retCode", -1), 0);
    }
}

TEST(DevServerSession, SessionIsFoundAmongOtherCookiesAndUnderAnyHeaderCase) {
    RunningServer server;
    std::string cookie = server.login();
    auto client = server.client();
    // The first header puts the session between two other cookies, the second writes the header
    // name in lower case; HTTP header names are not case-sensitive.
    for (const auto& headers : {httplib::Headers{{"Cookie", "theme=dark; " + cookie + "; lang=zh"}},
                                httplib::Headers{{"cookie", cookie}}}) {
        auto result = client.Get("/api/app/v1/getActList", headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
    }
}

TEST(DevServerSession, PayoutAndSurveyAnswersRefreshTheSameSession) {
    RunningServer server;
    std::string cookie = server.login();
    auto client = server.client();
    for (const auto* path : {"/api/app/v1/sendRewards", "//api/app/v1/survey"}) {
        // A refused request still carries the cookie, since the client takes it from any readable answer.
        auto result = client.Post(path, withCookie(cookie), "msn_id=2", form);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        // Comparing one character more than the cookie takes in the semicolon, so a longer value
        // that merely begins with the old one does not pass.
        EXPECT_EQ(result->get_header_value("Set-Cookie").substr(0, cookie.size() + 1), cookie + ";") << path;
    }
}

TEST(DevServerSession, SessionsAndProgressSurviveARestart) {
    TempDir dir;
    Options options;
    // The database lies in the test's own directory. Each RunningServer removes its private
    // directory when it goes, so the default file would not outlive the first server.
    options.dbFile = dir.path() / "kept.db";
    std::string cookie;
    {
        RunningServer first(options);
        cookie = first.login("7");
        auto ended = first.client().Post("/api/app/v1/endMsn", withCookie(cookie),
                                         "msn_id=2&completed=true&data=%5b%222%22%5d", form);
        ASSERT_TRUE(ended);
        ASSERT_EQ(ended->status, 200);
    }
    // The first server was stopped and its thread joined at the end of the block above, so the two
    // never have the database open together. The cookie is the old one: there is no second login.
    RunningServer second(options);
    auto info = second.client().Get("/api/app/v1/getMsnInfo?msn_id=2", withCookie(cookie));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->status, 200);
    EXPECT_EQ(jsonBody(info)["data"]["mem_complete_times"], 1);
}

}  // namespace
}  // namespace kest::devserver::testing
