// Malformed, missing and unknown fields get a 4xx envelope; the server goes on.
#include "running_server.hpp"

#include <gtest/gtest.h>

namespace kest::devserver::testing {
namespace {

// Two tests replay tables of bad requests against a running server, one server, login and client
// per table, so a request that upset the server would show in the rows after it. The first table
// names the exact status: 400 for a field that is missing or unacceptable, 404 for a record, route
// or file that is not there. The survey table settles for some 4xx, but expects isSuccess and msg
// in the body instead of the envelope.
struct BadRequest {
    const char* method;
    const char* path;
    const char* body;
    int status;
};

TEST(DevServerBadInput, RefusalsAre4xxEnvelopesWithAMessage) {
    // Number rows probe different parsing slips: 1abc would pass as 1 if reading stopped at the
    // first letter, and 99999999999999999999 is beyond even an unsigned 64-bit integer. For
    // mbrInfo, %5b1%5d decodes to [1], which is valid JSON but not an object.
    const BadRequest cases[] = {
        {"GET", "/api/app/v1/getActInfo", "", 400},
        {"GET", "/api/app/v1/getActInfo?act_id=abc", "", 400},
        {"GET", "/api/app/v1/getActInfo?act_id=1abc", "", 400},
        {"GET", "/api/app/v1/getActInfo?act_id=-1", "", 400},
        {"GET", "/api/app/v1/getActInfo?act_id=99999999999999999999", "", 400},
        {"GET", "/api/app/v1/getActInfo?act_id=999", "", 404},
        {"GET", "/api/app/v1/getMsnList?app_version=2&act_id=", "", 400},
        {"GET", "/api/app/v1/getMsnInfo?msn_id=999", "", 404},
        {"GET", "/api/app/v1/getMemActInfo?act_id=x", "", 400},
        {"GET", "/api/app/v1/getBalance?account=0x1234", "", 400},
        {"GET", "/api/app/v1/getBalance?account=0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa&act_id=999", "", 404},
        {"POST", "/api/app/v1/endMsn", "completed=true", 400},
        {"POST", "/api/app/v1/endMsn", "msn_id=2&completed=maybe", 400},
        {"POST", "/api/app/v1/endMsn", "msn_id=2&completed=true&data=%ff%fe", 400},
        {"POST", "/api/app/v1/abortMsn", "msn_id=0", 400},
        {"POST", "/api/app/v1/increaseTag", "act_id=1", 400},
        {"POST", "/api/app/v1/increaseTag", "act_id=1&tag=_finish_mission", 400},
        {"POST", "/api/app/v1/addMemberInfoInActivity", "act_id=1&mbrInfo=%7bnot%20json", 400},
        {"POST", "/api/app/v1/addMemberInfoInActivity", "act_id=1&mbrInfo=%5b1%5d", 400},
        {"POST", "/api/app/v1/sendRewards",
         "msn_id=2&points=abc&account=0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 400},
        {"POST", "/api/app/v1/sendRewards",
         "msn_id=2&points=10000000000000000000.5&account=0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 400},
        {"POST", "/api/app/v1/sendRewards",
         "msn_id=2&points=999&account=0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 400},
        {"POST", "/api/app/v1/sendRewards", "msn_id=2&points=10000000000000000000&account=nope", 400},
        {"GET", "/api/app/v1/noSuchThing", "", 404},
        {"GET", "/api/app/v1/endMsn", "", 404},
        {"GET", "/pictures/..%2fmissions.json", "", 404},
        {"GET", "/pictures/missing.png", "", 404},
    };
    RunningServer server;
    // The requests carry a valid session, so a missing login cannot be what gets refused.
    std::string cookie = server.login();
    auto client = server.client();
    for (const auto& bad : cases) {
        SCOPED_TRACE(std::string(bad.method) + " " + bad.path + " " + bad.body);
        // The method is a const char*, so it is wrapped in std::string; comparing the bare pointer
        // with a literal would compare addresses.
        auto result = std::string(bad.method) == "GET"
                          ? client.Get(bad.path, withCookie(cookie))
                          : client.Post(bad.path, withCookie(cookie), bad.body, "application/x-www-form-urlencoded");
        // A false result means no answer arrived, so the test stops here; a wrong status or body
        // marks the row and the loop goes on.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, bad.status);
        EXPECT_TRUE(isRefusalEnvelope(jsonBody(result))) << result->body;
    }
    // Still serving after all of that.
    auto after = client.Get("/api/app/v1/getActList", withCookie(cookie));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

TEST(DevServerBadInput, SurveyRefusalsKeepTheSurveyReplyForm) {
    // sheet-city-1 takes two answers, and %5b%221%22%2c%20%22%22%5d decodes to ["1", ""], which
    // fits it. The rows that carry it therefore fail for the sheet or the user alone.
    const char* bodies[] = {
        "user=42&answers=%5b%5d",                                      // no sheet
        "sheetid=nope&user=42&answers=%5b%221%22%2c%20%22%22%5d",      // unknown sheet
        "sheetid=sheet-city-1&user=43&answers=%5b%221%22%2c%20%22%22%5d",  // someone else
        "sheetid=sheet-city-1&user=42&answers=%5b%221%22%5d",          // one answer short
        "sheetid=sheet-city-1&user=42&answers=%5b1%2c%202%5d",         // not texts
        "sheetid=sheet-city-1&user=42&answers=%5b%221%22",             // not JSON
    };
    RunningServer server;
    // Signing in as 42 is what makes user=43 someone else.
    std::string cookie = server.login("42");
    auto client = server.client();
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        auto result = client.Post("//api/app/v1/survey", withCookie(cookie), body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(result);
        EXPECT_GE(result->status, 400);
        EXPECT_LT(result->status, 500);
        auto reply = jsonBody(result);
        // A missing isSuccess reads as null, which is not equal to false, so a reply without the
        // field fails too.
        EXPECT_EQ(reply["isSuccess"], false);
        EXPECT_FALSE(reply["msg"].get<std::string>().empty());
    }
}

}  // namespace
}  // namespace kest::devserver::testing
