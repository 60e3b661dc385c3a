// The Graph API stand-in: device login, profile query, photo posts.
#include <chrono>
#include <thread>
#include "running_server.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace kest::devserver::testing {
namespace {

// Speaks to the Graph endpoints with bare HTTP requests, in the order a device login needs: start
// it to get a code and a user_code, poll with the code until a token comes back, then use the
// token for the profile or a photo. The two helpers make the first two steps, and the tests vary
// what happens between them. Options set the identity and how long a login waits, and a visit to
// the device page can confirm it sooner.
const std::string form = "application/x-www-form-urlencoded";

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The body decodes
// to the token 123|abc, the same one that polling sends.
nlohmann::json startDeviceLogin(httplib::Client& client) {
    auto result = client.Post("/graph/v2.0/device/login", "access_token=123%7cabc&scope=public_profile%2cemail", form);
    EXPECT_TRUE(result && result->status == 200);
    return jsonBody(result);
}

// Hands back the raw result, since a poll may rightly end in 400 as well as 200.
httplib::Result pollDeviceLogin(httplib::Client& client, const std::string& code) {
    return client.Post("/graph/v2.0/device/login_status", formEncode({{"access_token", "123|abc"}, {"code", code}}),
                       form);
}

TEST(DevServerGraph, DeviceLoginConfirmsAtOnceByDefaultAndTheTokenReadsTheProfile) {
    RunningServer server;
    auto client = server.client();
    auto device = startDeviceLogin(client);
    // The long code is for polling and the eight-character user_code is for the page; they are not
    // interchangeable.
    EXPECT_GE(device["code"].get<std::string>().size(), 32u);
    EXPECT_TRUE(std::regex_match(device["user_code"].get<std::string>(), std::regex("[A-Z0-9]{8}")));
    EXPECT_EQ(device["verification_uri"], server.base() + "/graph/device");
    EXPECT_EQ(device["expires_in"], 420);
    EXPECT_EQ(device["interval"], 1);

    // With default options the very first poll already brings the token.
    auto status = pollDeviceLogin(client, device["code"]);
    ASSERT_TRUE(status);
    ASSERT_EQ(status->status, 200);
    std::string token = jsonBody(status)["access_token"];
    EXPECT_EQ(jsonBody(status)["expires_in"], 5183944);

    const nlohmann::json expected = {
        {"id", "1000123"},
        {"name", "陳小明"},
        {"email", "ming@example.com"},
        {"picture",
         {{"data", {{"height", 50}, {"width", 50}, {"is_silhouette", false}, {"url", server.base() + "/pictures/avatar.png"}}}}}};
    // The profile must be the same whether the token comes in the header or the query, and with or
    // without the version in the path.
    auto byHeader = client.Get("/graph/me?fields=id,name,email,picture", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(byHeader);
    EXPECT_EQ(jsonBody(byHeader), expected);
    auto byQuery = client.Get("/graph/v2.0/me?fields=id,name,email,picture&access_token=" + token);
    ASSERT_TRUE(byQuery);
    EXPECT_EQ(jsonBody(byQuery), expected);

    // A part with an empty file name is a plain field, so caption travels as text beside the
    // picture.
    auto photo = client.Post("/graph/me/photos", {{"Authorization", "Bearer " + token}},
                             httplib::MultipartFormDataItems{{"source", "\x89PNG\r\n\x1A\n", "p.png", "image/png"},
                                                             {"caption", "城市探索", "", ""}});
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->status, 200);
    EXPECT_TRUE(jsonBody(photo).contains("post_id"));
}

TEST(DevServerGraph, DeviceLoginStaysPendingUntilThePageConfirmsIt) {
    Options options;
    // An hour is far longer than the test runs, so waiting cannot confirm the login and the page
    // visit must.
    options.deviceConfirmSeconds = 3600;
    RunningServer server(options);
    auto client = server.client();
    auto device = startDeviceLogin(client);

    // A pending login is answered as an error too; the code and subcode tell it from a real
    // failure such as an unknown code, which gets code 100 below.
    auto pending = pollDeviceLogin(client, device["code"]);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->status, 400);
    EXPECT_EQ(jsonBody(pending)["error"]["code"], 31);
    EXPECT_EQ(jsonBody(pending)["error"]["error_subcode"], 1349174);

    auto wrongPage = client.Get("/graph/device?user_code=NOTACODE");
    ASSERT_TRUE(wrongPage);
    EXPECT_EQ(wrongPage->status, 404);
    // Opening the page with the right user_code is the confirmation itself; nothing further is
    // posted before the next poll succeeds.
    auto page = client.Get("/graph/device?user_code=" + device["user_code"].get<std::string>());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);

    auto confirmed = pollDeviceLogin(client, device["code"]);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->status, 200);
    EXPECT_TRUE(jsonBody(confirmed).contains("access_token"));
}

TEST(DevServerGraph, UnknownCodesAndTokensAreGraphErrors) {
    RunningServer server;
    auto client = server.client();
    auto unknownCode = pollDeviceLogin(client, "nope");
    ASSERT_TRUE(unknownCode);
    EXPECT_EQ(unknownCode->status, 400);
    EXPECT_EQ(jsonBody(unknownCode)["error"]["code"], 100);
    // No token and an unknown token get the same error code.
    for (const httplib::Headers& headers : {httplib::Headers{}, httplib::Headers{{"Authorization", "Bearer forged"}}}) {
        auto me = client.Get("/graph/me?fields=id", headers);
        ASSERT_TRUE(me);
        EXPECT_EQ(me->status, 400);
        EXPECT_EQ(jsonBody(me)["error"]["code"], 190);
    }
    // Starting a login without an access_token is refused.
    auto noApp = client.Post("/graph/v2.0/device/login", "scope=email", form);
    ASSERT_TRUE(noApp);
    EXPECT_EQ(noApp->status, 400);
}

TEST(DevServerGraph, IdentityFollowsTheFlagsAndAnEmptyEmailIsLeftOut) {
    Options options;
    options.fbId = "555";
    options.fbName = "林小美";
    options.fbEmail = "";
    RunningServer server(options);
    auto client = server.client();
    auto device = startDeviceLogin(client);
    std::string token = jsonBody(pollDeviceLogin(client, device["code"]))["access_token"];
    auto me = jsonBody(client.Get("/graph/me?fields=id,name,email&access_token=" + token));
    // The whole object is compared, so an email key with an empty value would fail although the
    // request asks for email.
    EXPECT_EQ(me, nlohmann::json({{"id", "555"}, {"name", "林小美"}}));
}

TEST(DevServerGraph, LogLinesNeverCarryCookiesOrTokens) {
    RunningServer server;
    auto client = server.client();
    std::string cookie = server.login();
    client.Get("/api/app/v1/getActList", withCookie(cookie));
    auto device = startDeviceLogin(client);
    std::string token = jsonBody(pollDeviceLogin(client, device["code"]))["access_token"];
    client.Get("/graph/me?access_token=" + token);
    client.Get("/tag/?tag=A001");

    // Takes the part after the equals sign, so the session value is found in a line even without
    // the cookie's name.
    std::string sessionValue = cookie.substr(cookie.find('=') + 1);
    // The server logs a request after answering it: give the last line a moment.
    auto lines = server.logLines();
    // Six requests were made: sign-in, activity list, login start, poll, profile and tag. The loop
    // waits at most 200 times 10 ms, about two seconds, for their lines.
    for (int i = 0; i < 200 && lines.size() < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = server.logLines();
    }
    ASSERT_GE(lines.size(), 6u);
    for (const auto& line : lines) {
        // The device code counts as a secret because it can be exchanged for the token.
        for (const std::string& secret : {sessionValue, token, device["code"].get<std::string>()})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find("A001"), std::string::npos) << line;  // query strings stay out
    }
    // A line is the method, the path and the status, and the sign-in made by login() comes first.
    EXPECT_EQ(lines.front(), "POST /api/app/v1/fbLogin 200");
}

}  // namespace
}  // namespace kest::devserver::testing
