/*
 * Checks the requests that buildRequest puts together from an address, an endpoint, a query
 * argument, an optional form and the stored cookie. Without a form the result is a GET, with one
 * it is a POST with an encoded body. Writes are then rebuilt with storedWrite from their address
 * and body and compared with the first build. plainGet is the simple case, without an endpoint or
 * a cookie.
 */
#include "net/endpoints.hpp"

#include <gtest/gtest.h>

#include "support/fake_prefs.hpp"

namespace kest::net {
namespace {

constexpr std::string_view domain = "http://server.test/";

platform::HeaderList headersOf(Endpoint endpoint, const std::string& storedCookie) {
    kest::testing::FakePrefs prefs;
    prefs.set("COOKIE", storedCookie);
    return buildRequest(domain, endpoint, "", nullptr, prefs).headers;
}

TEST(BuildRequest, CookieHeaderFollowsTheEndpointRule) {
    using Headers = platform::HeaderList;
    struct Case {
        Endpoint endpoint;
        Headers whenEmpty;
        Headers whenStored;
    };
    // Three rules: the first two endpoints send the header even when nothing is stored, the next
    // two leave it out then, and FbLogin sends no cookie at all.
    const Case cases[] = {
        {Endpoint::CheckAppVersion, {{"COOKIE", ""}}, {{"COOKIE", "laravel_session=s"}}},
        {Endpoint::GetMemActInfo, {{"COOKIE", ""}}, {{"COOKIE", "laravel_session=s"}}},
        {Endpoint::GetActInfo, {}, {{"COOKIE", "laravel_session=s"}}},
        {Endpoint::Survey, {}, {{"COOKIE", "laravel_session=s"}}},
        {Endpoint::FbLogin, {}, {}},
    };
    for (const auto& c : cases) {
        const auto row = static_cast<int>(c.endpoint);
        EXPECT_EQ(headersOf(c.endpoint, ""), c.whenEmpty) << "endpoint " << row;
        EXPECT_EQ(headersOf(c.endpoint, "laravel_session=s"), c.whenStored) << "endpoint " << row;
    }
}

TEST(BuildRequest, GetCarriesPathAndQueryWithoutBody) {
    kest::testing::FakePrefs prefs;
    const auto request = buildRequest(domain, Endpoint::GetMsnList, "12", nullptr, prefs);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, "http://server.test/api/app/v1/getMsnList?app_version=2&act_id=12");
    EXPECT_EQ(request.body, "");
    EXPECT_EQ(request.contentType, "");

    // The argument goes into the query as it is, so one string can bring a second parameter along
    // after an ampersand.
    EXPECT_EQ(buildRequest(domain, Endpoint::GetBalance, "0xAb&act_id=3", nullptr, prefs).url,
              "http://server.test/api/app/v1/getBalance?account=0xAb&act_id=3");
}

TEST(BuildRequest, FormMakesAnEncodedPost) {
    kest::testing::FakePrefs prefs;
    Form form;
    form.add("msn_id", 7).add("completed", "true").add("data", "[\"a b\"]");
    const auto request = buildRequest(domain, Endpoint::EndMsn, "", &form, prefs);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "http://server.test/api/app/v1/endMsn");
    // Brackets, quotes and the space are escaped with lower-case hex digits; the space becomes
    // %20, not a plus sign.
    EXPECT_EQ(request.body, "msn_id=7&completed=true&data=%5b%22a%20b%22%5d");
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
}

TEST(BuildRequest, SurveyPathKeepsItsOwnSlash) {
    kest::testing::FakePrefs prefs;
    Form form;
    form.add("sheetid", "s");
    // The domain ends in a slash and this path begins with one, so the address holds two in a row.
    EXPECT_EQ(buildRequest(domain, Endpoint::Survey, "", &form, prefs).url,
              "http://server.test//api/app/v1/survey");
}

TEST(BuildRequest, AddressIsEscaped) {
    kest::testing::FakePrefs prefs;
    EXPECT_EQ(buildRequest("http://my server/", Endpoint::GetActInfo, "1", nullptr, prefs).url,
              "http://my%20server/api/app/v1/getActInfo?act_id=1");
}

// A write must never be sent twice by the transport; the outbox builds it again from what it
// stored, with the cookie of the moment, byte for byte as the first build.
TEST(BuildRequest, WritesGoOutOnceAndAStoredWriteIsBuiltAgainTheSame) {
    kest::testing::FakePrefs prefs;
    prefs.values["COOKIE"] = "laravel_session=s";
    Form form;
    form.add("msn_id", 7).add("points", "1");
    for (Endpoint write : {Endpoint::EndMsn, Endpoint::AbortMsn, Endpoint::IncreaseTag, Endpoint::AddMemberInfoInActivity,
                           Endpoint::SendRewards, Endpoint::Survey}) {
        const auto built = buildRequest(domain, write, "", &form, prefs);
        SCOPED_TRACE(built.url);
        EXPECT_EQ(built.delivery, platform::Delivery::Once);
        // For a write, path and endpoint must lead to each other both ways.
        EXPECT_EQ(writeEndpointOfPath(endpointRow(write).path), write);
        // Only the address, endpoint and body come from the first build; the method, content type
        // and cookie header are worked out anew, here from the same cookie.
        const auto again = storedWrite(built.url, write, built.body, prefs);
        EXPECT_EQ(again.method, built.method);
        EXPECT_EQ(again.body, built.body);
        EXPECT_EQ(again.headers, built.headers);
        EXPECT_EQ(again.contentType, built.contentType);
        EXPECT_EQ(again.delivery, platform::Delivery::Once);
    }
    // FbLogin takes a form too but does not count as a write: its delivery is Reusable and its
    // path finds no write endpoint.
    EXPECT_EQ(buildRequest(domain, Endpoint::FbLogin, "", &form, prefs).delivery, platform::Delivery::Reusable);
    EXPECT_EQ(buildRequest(domain, Endpoint::GetMemActInfo, "1", nullptr, prefs).delivery, platform::Delivery::Reusable);
    EXPECT_EQ(writeEndpointOfPath(endpointRow(Endpoint::FbLogin).path), std::nullopt);
}

TEST(PlainGet, HasNoHeadersAndAnEscapedAddress) {
    // The character 陳 is the three UTF-8 bytes E9 99 B3, each escaped on its own; the ? and =
    // structure the address and stay.
    const auto request = plainGet("http://tags.test/?tag=陳 1");
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, "http://tags.test/?tag=%E9%99%B3%201");
    EXPECT_TRUE(request.headers.empty());
}

}  // namespace
}  // namespace kest::net
