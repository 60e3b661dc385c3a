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
    const Case cases[] = {
        {Endpoint::CheckAppVersion, {{"COOKIE", ""}}, {{"COOKIE", "laravel_session=s"}}},
        {Endpoint::GetMemActInfo, {{"COOKIE", ""}}, {{"COOKIE", "laravel_session=s"}}},
        {Endpoint::GetActInfo, {}, {{"COOKIE", "laravel_session=s"}}},
        {Endpoint::Survey, {}, {{"COOKIE", "laravel_session=s"}}},
        {Endpoint::FbLogin, {}, {}},
        {Endpoint::GetMemActInfoForTrigger, {}, {}},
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
    EXPECT_EQ(request.body, "msn_id=7&completed=true&data=%5b%22a%20b%22%5d");
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
}

TEST(BuildRequest, SurveyPathKeepsItsOwnSlash) {
    kest::testing::FakePrefs prefs;
    Form form;
    form.add("sheetid", "s");
    EXPECT_EQ(buildRequest(domain, Endpoint::Survey, "", &form, prefs).url,
              "http://server.test//api/app/v1/survey");
}

TEST(BuildRequest, AddressIsEscaped) {
    kest::testing::FakePrefs prefs;
    EXPECT_EQ(buildRequest("http://my server/", Endpoint::GetActInfo, "1", nullptr, prefs).url,
              "http://my%20server/api/app/v1/getActInfo?act_id=1");
}

TEST(PlainGet, HasNoHeadersAndAnEscapedAddress) {
    const auto request = plainGet("http://tags.test/?tag=陳 1");
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, "http://tags.test/?tag=%E9%99%B3%201");
    EXPECT_TRUE(request.headers.empty());
}

}  // namespace
}  // namespace kest::net
