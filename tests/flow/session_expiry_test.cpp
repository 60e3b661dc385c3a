// An expired session: the server answers 401 to everything until a new sign-in.
#include <algorithm>

#include "flow_fixture.hpp"

namespace kest::testing {
namespace {

using flow::KestState;

platform::HttpResponse unauthorized() {
    return FakeHttp::failure("401 Unauthorized", 401, R"({"retCode":401,"response":"請重新登入","data":{}})");
}

TEST_F(FlowTest, A401StopsTheResendingAndOpensTheLoginKeepingTheCookie) {
    startSignedIn();
    http.answerLast(unauthorized());
    world.stepSeconds(30);
    EXPECT_EQ(http.countSent("checkAppVersion"), 1);
    EXPECT_EQ(http.sent.size(), 1u);
    EXPECT_EQ(loaded.back(), "login");
    EXPECT_TRUE(log.has("GM: api/app/v1/checkAppVersion answered 401 Unauthorized: the session has expired; "
                        "requests stop and the login screen opens"));
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=abc");
}

TEST_F(FlowTest, SeveralRequestsAnswered401OpenTheLoginOnce) {
    auto& gm = startSignedIn();
    gm.SelectActivity(7);
    world.stepFrames(2);
    http.autoAnswer = [](const platform::HttpRequest&) { return std::optional(unauthorized()); };
    for (const char* part : {"checkAppVersion", "getActInfo", "getMsnList", "getMemActInfo"})
        if (auto* sent = http.pending(part)) http.answer(sent->id, unauthorized());
    world.stepSeconds(30);
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "login"), 1);
    for (const char* part : {"getActInfo", "getMsnList", "getMemActInfo"}) EXPECT_EQ(http.countSent(part), 1) << part;
    EXPECT_NE(gm.state, KestState::Error);
}

}  // namespace
}  // namespace kest::testing
