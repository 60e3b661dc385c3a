// An expired session: the server answers 401 to everything until a new sign-in.
#include <algorithm>

#include "flow_fixture.hpp"
#include "net/requests.hpp"

namespace kest::testing {
namespace {

using flow::KestState;

// The body repeats the 401 as retCode and carries a message, as a complete answer would.
platform::HttpResponse unauthorized() {
    return FakeHttp::failure("401 Unauthorized", 401, R"({"retCode":401,"response":"請重新登入","data":{}})");
}

// Counts loads instead of testing for one, since opening the login screen twice is the mistake
// these tests look for.
int loginsOpened(const std::vector<std::string>& loaded) { return int(std::count(loaded.begin(), loaded.end(), "login")); }

// One kind of read. reach is a plain function pointer, so the rows name the small functions below;
// it runs after the version check has been accepted.
struct ReadCase {
    const char* part;    // in the request's address
    const char* logged;  // how the log names it
    void (*reach)(flow::GameManager&);  // sends it once the version check has been answered
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.part; }
};

class EachRead : public FlowTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(EachRead, A401StopsItsResendingAndOpensTheLoginOnceKeepingTheCookie) {
    const ReadCase& c = GetParam();
    auto& gm = startSignedIn();
    // The version check comes first and holds back the others. Its own row answers it with the
    // 401; the remaining rows let it pass, trigger their request and give it two frames to go out.
    if (std::string(c.part) != "checkAppVersion") {
        answer("checkAppVersion", R"({"retCode":0,"data":{"version":"1.0"}})");
        c.reach(gm);
        world.stepFrames(2);
    }
    auto* sent = http.pending(c.part);
    ASSERT_NE(sent, nullptr);
    http.answer(sent->id, unauthorized());
    // Far longer than the pauses between resends, so a count that is still 1 means that resending
    // has stopped, not that it is waiting.
    world.stepSeconds(30);
    EXPECT_EQ(http.countSent(c.part), 1);
    EXPECT_EQ(loginsOpened(loaded), 1);
    EXPECT_TRUE(log.has(std::string("GM: ") + c.logged +
                        " answered 401 Unauthorized: the session has expired; requests stop and the login screen opens"));
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=abc");
    EXPECT_TRUE(net::Requests::Instance(world).isRefused("laravel_session=abc"));
    EXPECT_NE(gm.state, KestState::Error);
}

// For reads that need no selection: the version check itself, and the activity list, which follows
// it unasked.
void noFurther(flow::GameManager&) {}
void selectActivity(flow::GameManager& gm) { gm.SelectActivity(7); }
void selectMission(flow::GameManager& gm) { gm.SelectMission(3); }

// The logged address stops after "act_id=" or "msn_id=", so the expected line reads
// "getActInfo?act_id= answered 401" and leaves the number out.
INSTANTIATE_TEST_SUITE_P(Reads, EachRead,
                         ::testing::Values(ReadCase{"checkAppVersion", "api/app/v1/checkAppVersion", noFurther},
                                           ReadCase{"getActList", "api/app/v1/getActList", noFurther},
                                           ReadCase{"getActInfo", "api/app/v1/getActInfo?act_id=", selectActivity},
                                           ReadCase{"getMsnList", "api/app/v1/getMsnList?app_version=2&act_id=", selectActivity},
                                           ReadCase{"getMemActInfo", "api/app/v1/getMemActInfo?act_id=", selectActivity},
                                           ReadCase{"getMsnInfo", "api/app/v1/getMsnInfo?msn_id=", selectMission}),
                         [](const auto& info) { return std::string(info.param.part); });

TEST_F(FlowTest, SeveralRequestsAnswered401OpenTheLoginOnce) {
    auto& gm = startSignedIn();
    gm.SelectActivity(7);
    world.stepFrames(2);
    // Any request sent from here on gets a 401 too, so a resend or a follow-up would have its own
    // chance to open the login again. The requests already waiting are answered by hand below.
    http.autoAnswer = [](const platform::HttpRequest&) { return std::optional(unauthorized()); };
    // The null check is needed because an earlier 401 in this loop may already have ended a
    // request further down the list.
    for (const char* part : {"checkAppVersion", "getActInfo", "getMsnList", "getMemActInfo"})
        if (auto* sent = http.pending(part)) http.answer(sent->id, unauthorized());
    world.stepSeconds(30);
    EXPECT_EQ(loginsOpened(loaded), 1);
    for (const char* part : {"getActInfo", "getMsnList", "getMemActInfo"}) EXPECT_EQ(http.countSent(part), 1) << part;
    EXPECT_NE(gm.state, KestState::Error);
}

TEST_F(FlowTest, AWriteAnswered401OpensTheLoginAsAReadDoes) {
    auto& gm = startSignedIn();
    auto& requests = net::Requests::Instance(world);
    net::Form end;
    end.add("msn_id", 3);
    // Unlike a read, a write must not be lost: the 401 ends this sending but leaves the entry
    // queued, which waiting() confirms at the end.
    ASSERT_TRUE(requests.post({.domain = gm.domain, .endpoint = net::Endpoint::EndMsn, .form = end, .group = "mission 3"}));
    world.stepFrames(2);
    auto* sent = http.pending("endMsn");
    ASSERT_NE(sent, nullptr);
    http.answer(sent->id, unauthorized());
    world.stepSeconds(5);
    EXPECT_EQ(loginsOpened(loaded), 1);
    EXPECT_TRUE(log.has("GM: api/app/v1/endMsn answered 401 Unauthorized: the session has expired; "
                        "requests stop and the login screen opens"));
    EXPECT_EQ(requests.waiting(), 1) << "the write waits for a new session";
}

TEST_F(FlowTest, OnlyTheLiveControllerHearsOfA401AndOnlyWhileItLives) {
    auto& gm = startSignedIn();
    auto& requests = net::Requests::Instance(world);
    ASSERT_TRUE(requests.onSessionExpired);
    // The second controller finds the first one and ends itself. Its clean-up must not clear the
    // callback, which belongs to the first; without it a later 401 would no longer open the login.
    world.create("GameManager").add<flow::GameManager>();  // a second one ends at once
    world.stepFrames(2);
    EXPECT_TRUE(requests.onSessionExpired) << "the second controller's end leaves the first one's";
    // Once its owner is gone the callback has to be empty, or a 401 would call into a destroyed
    // controller.
    world.destroy(gm.object());
    world.stepFrames(2);
    EXPECT_FALSE(requests.onSessionExpired);
}

}  // namespace
}  // namespace kest::testing
