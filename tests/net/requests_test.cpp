// The writes' pump over a fake transport and an outbox in memory: what is sent, in which order,
// what is sent again and when, and what a restart makes of a previous run's entries.
#include "net/requests.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/world.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"

namespace kest::net {
namespace {

using platform::WriteState;
using testing::FakeHttp;

constexpr const char* kPrefix = "http://s/api/app/v1/";

// Fills out only once the write is settled, so a wait that never ends shows as an empty reply
// instead of a test that hangs.
engine::Task<> awaitSettled(Requests& requests, WriteId id, std::optional<Reply>& out) { out = co_await requests.settled(id); }

// Drives the pump by hand: a test posts writes, steps the world so that they go out, and plays the
// server through answer(). The fake transport, outbox and preferences belong to the fixture's
// base, not to the world, so they outlive it and start() can put a new run on top of what the last
// one stored.
class RequestsTest : public ::testing::Test, protected testing::FakePlatform {
protected:
    testing::LogCapture log;
    std::unique_ptr<engine::World> world;

    RequestsTest() {
        prefs.values["COOKIE"] = "laravel_session=first";
        start();
    }
    ~RequestsTest() override { world.reset(); }  // before the fakes it uses

    // A new run over the same outbox, as after the client stopped.
    void start() {
        // The old world goes first, so that two of them never work on the same outbox at once.
        world.reset();
        world = std::make_unique<engine::World>(services(), settings());
        // Asked for here so that the pump is there before the first step, also when a test posts
        // nothing after a restart.
        Requests::Instance(*world);
    }
    Requests& requests() { return Requests::Instance(*world); }

    WriteId post(Endpoint endpoint, int missionId) {
        Form form;
        form.add("msn_id", missionId);
        auto posted = requests().post({.domain = "http://s/", .endpoint = endpoint, .form = form, .group = missionGroup(missionId)});
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(posted) << posted.error;
        return posted.id;
    }

    // Every request sent so far, as "path body".
    std::vector<std::string> sent(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < http.sent.size(); ++i) {
            const auto& r = http.sent[i].request;
            // Cuts off as many characters as the prefix has, without comparing them. Survey's path
            // begins with a slash of its own, which shifts it by one, so it shows up as /survey.
            out.push_back(r.url.substr(std::string(kPrefix).size()) + " " + r.body);
        }
        return out;
    }
    void answer(const std::string& part, platform::HttpResponse response) {
        auto* waiting = http.pending(part);
        ASSERT_NE(waiting, nullptr) << "nothing waiting for " << part;
        http.answer(waiting->id, std::move(response));
        // One frame lets the pump take in the answer before the test looks.
        world->step(1.f / 60);
    }
    std::optional<WriteState> storedState(WriteId id) const {
        // An id that is not stored gives nullopt, which is how the tests see that a write was
        // removed.
        for (const auto& e : outbox.stored)
            if (e.id == id) return e.state;
        return std::nullopt;
    }
    std::optional<Reply> settled(WriteId id) {
        std::optional<Reply> reply;
        world->create("waiter").start(awaitSettled(requests(), id, reply));
        world->stepFrames(3);
        return reply;
    }
};

// Recording comes before sending: when the outbox fails, post() hands back its error and no entry
// is kept, so nothing is left to be sent later.
TEST_F(RequestsTest, AWriteThatCannotBeRecordedIsNotSentAndSaysWhy) {
    outbox.failWith = "database or disk is full";
    Form form;
    form.add("msn_id", 2);
    auto posted = requests().post({.domain = "http://s/", .endpoint = Endpoint::EndMsn, .form = form, .group = missionGroup(2)});
    world->stepSeconds(1);
    EXPECT_FALSE(posted);
    EXPECT_EQ(posted.error, "database or disk is full");
    EXPECT_TRUE(http.sent.empty());
    EXPECT_TRUE(requests().entries().empty());
    EXPECT_EQ(requests().waiting(), 0);
    EXPECT_FALSE(log.errors().empty());
}

TEST_F(RequestsTest, AWriteHeldBackByARehearsalIsNeitherRecordedNorSentAndNeverLeft) {
    std::vector<Endpoint> heldBack;
    requests().withhold = [&heldBack](const Write& write) {
        if (write.endpoint == Endpoint::Survey) return false;
        heldBack.push_back(write.endpoint);
        return true;
    };
    const WriteId reward = post(Endpoint::SendRewards, 2);
    const WriteId end = post(Endpoint::EndMsn, 2);
    post(Endpoint::Survey, 2);
    world->stepSeconds(1);
    // A held-back write still gets an id, below zero and unique, so that its caller can wait on it
    // like on another.
    EXPECT_LT(reward, 0);
    EXPECT_NE(reward, end) << "each held-back write has an id of its own";
    EXPECT_EQ(heldBack, (std::vector<Endpoint>{Endpoint::SendRewards, Endpoint::EndMsn}));
    EXPECT_EQ(sent(), std::vector<std::string>{"/survey msn_id=2"}) << "only what the hold lets through leaves";
    EXPECT_EQ(requests().entries().size(), 1u);
    // The survey belongs to the same group and has no answer yet, but it does not count here.
    EXPECT_FALSE(requests().unsettled(missionGroup(2))) << "nothing of the mission's result is pending";
    auto reply = settled(reward);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->outcome, Outcome::NeverSent);
}

TEST_F(RequestsTest, TheEndOfAMissionLeavesAfterItsRewardsWhileOtherMissionsGoAlongside) {
    const WriteId reward = post(Endpoint::SendRewards, 2);
    const WriteId medal = post(Endpoint::IncreaseTag, 2);
    const WriteId end = post(Endpoint::EndMsn, 2);
    post(Endpoint::EndMsn, 3);
    world->step(1.f / 60);
    // The reward and the medal leave in the same frame. The endMsn of mission 2 stays queued
    // behind both, while that of mission 3 has nothing to wait for.
    EXPECT_EQ(sent(), (std::vector<std::string>{"sendRewards msn_id=2", "increaseTag msn_id=2", "endMsn msn_id=3"}));
    EXPECT_EQ(storedState(reward), WriteState::Sending);
    EXPECT_EQ(storedState(medal), WriteState::Sending);
    EXPECT_EQ(storedState(end), WriteState::Queued);

    answer("sendRewards", FakeHttp::ok(R"({"retCode":0})"));
    world->step(1.f / 60);
    EXPECT_EQ(sent(3), std::vector<std::string>{});
    EXPECT_EQ(storedState(reward), std::nullopt) << "an answered write leaves the outbox";

    answer("increaseTag", FakeHttp::ok(R"({"retCode":0})"));
    world->step(1.f / 60);
    EXPECT_EQ(sent(3), std::vector<std::string>{"endMsn msn_id=2"});
    // The endMsn just sent has no answer yet, so the group is still open.
    EXPECT_TRUE(requests().unsettled(missionGroup(2)));
}

TEST_F(RequestsTest, AWriteThatNeverLeftIsSentAgainAfterGrowingPauses) {
    const WriteId id = post(Endpoint::EndMsn, 2);
    world->step(1.f / 60);
    // The fake's random unit is 0.5: pauses of 0.75 of 0.5 s, then of 1 s.
    for (double pause : {0.375, 0.75}) {
        SCOPED_TRACE(pause);
        const std::size_t before = http.sent.size();
        answer("endMsn", FakeHttp::unsent());
        EXPECT_EQ(storedState(id), WriteState::Queued);
        // Looks just before and just after the pause ends: at 0.275 s and 0.425 s for the first
        // one of 0.375 s.
        world->stepSeconds(pause - 0.1);
        EXPECT_EQ(http.sent.size(), before) << "sent again before its pause was over";
        world->stepSeconds(0.15);
        EXPECT_EQ(http.sent.size(), before + 1);
    }
    answer("endMsn", FakeHttp::ok(R"({"retCode":0})"));
    EXPECT_EQ(sent(), std::vector<std::string>(3, "endMsn msn_id=2"));
    EXPECT_TRUE(outbox.stored.empty());
    // The outcome can still be asked for after the write has left the outbox.
    auto reply = settled(id);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->outcome, Outcome::Answered);
}

TEST_F(RequestsTest, AnOutcomeSettlesTheWriteAsItsAnswerSaysAndOnlyANeverSentOneGoesAgain) {
    struct Case {
        std::string what;
        platform::HttpResponse response;
        Outcome outcome;
        std::optional<WriteState> left;  // in the outbox afterwards
    };
    // A 400 is a clear answer and closes the write. After a broken connection or a proxy's 502 the
    // server may have carried it out, so it stays in the outbox as Unknown; sending it again could
    // do it twice.
    const std::vector<Case> cases = {
        {"answered", FakeHttp::ok(R"({"retCode":0})"), Outcome::Answered, std::nullopt},
        {"refused", FakeHttp::failure("400 Bad Request", 400), Outcome::Refused, std::nullopt},
        {"broken off after sending", FakeHttp::failure("Recv failure: Connection reset by peer"), Outcome::Unknown,
         WriteState::Unknown},
        {"answered 502 by a proxy", FakeHttp::failure("502 Bad Gateway", 502), Outcome::Unknown, WriteState::Unknown},
    };
    std::vector<WriteId> ids;
    // Each write gets a mission of its own, 10 to 13, so that none waits for another and all four
    // leave in one frame.
    for (std::size_t i = 0; i < cases.size(); ++i) ids.push_back(post(Endpoint::EndMsn, int(i) + 10));
    world->step(1.f / 60);
    ASSERT_EQ(http.sent.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) http.answer(http.sent[i].id, cases[i].response);
    world->stepSeconds(60);
    EXPECT_EQ(http.sent.size(), cases.size()) << "something was sent again";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(storedState(ids[i]), cases[i].left);
        auto reply = settled(ids[i]);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->outcome, cases[i].outcome);
        EXPECT_EQ(requests().unsettled(missionGroup(int(i) + 10)), cases[i].left.has_value());
    }
    // An unknown write keeps its group unsettled but does not count as waiting, as nothing will
    // send it again.
    EXPECT_EQ(requests().unknown().size(), 2u);
    EXPECT_EQ(requests().waiting(), 0);
}

TEST_F(RequestsTest, ARefusedSessionKeepsWritesQueuedUntilANewCookieAndOpensTheSignInOnce) {
    std::vector<std::string> expired;
    requests().onSessionExpired = [&](const std::string& path) { expired.push_back(path); };
    post(Endpoint::SendRewards, 2);
    post(Endpoint::EndMsn, 3);
    world->step(1.f / 60);
    ASSERT_EQ(http.sent.size(), 2u);
    // Both are refused before the world steps again, yet the callback runs once, with the path of
    // the first.
    for (int i = 0; i < 2; ++i) http.answer(http.sent[i].id, FakeHttp::failure("401 Unauthorized", 401));
    world->step(1.f / 60);
    EXPECT_EQ(expired, std::vector<std::string>{"api/app/v1/sendRewards"});
    const WriteId later = post(Endpoint::IncreaseTag, 4);
    world->stepSeconds(30);
    EXPECT_EQ(http.sent.size(), 2u) << "sent with a refused session";
    for (const auto& e : outbox.stored) EXPECT_EQ(e.state, WriteState::Queued) << e.endpoint;

    // The new cookie is simply stored. The pump is not told; it finds the change at the next step
    // and sends all three writes in the order they were posted.
    prefs.values["COOKIE"] = "laravel_session=second";
    world->step(1.f / 60);
    EXPECT_EQ(sent(2), (std::vector<std::string>{"sendRewards msn_id=2", "endMsn msn_id=3", "increaseTag msn_id=4"}));
    // Headers are made at sending time, so writes posted under the first cookie carry the second.
    for (std::size_t i = 2; i < http.sent.size(); ++i)
        EXPECT_EQ(http.sent[i].request.headers, (platform::HeaderList{{"COOKIE", "laravel_session=second"}}));
    EXPECT_EQ(expired.size(), 1u);
    EXPECT_EQ(storedState(later), WriteState::Sending);
}

TEST_F(RequestsTest, ARestartTakesWhatWasBeingSentAsUnknownAndSendsWhatWasQueued) {
    const WriteId reward = post(Endpoint::SendRewards, 2);
    const WriteId end = post(Endpoint::EndMsn, 2);
    const WriteId other = post(Endpoint::AbortMsn, 3);
    world->step(1.f / 60);
    ASSERT_EQ(sent(), (std::vector<std::string>{"sendRewards msn_id=2", "abortMsn msn_id=3"}));
    const platform::HttpRequest firstRun = http.sent[0].request;

    // A stored Sending tells that the write had left, not whether the server got it, so the new
    // run turns it into Unknown. The Queued endMsn was not on its way and can be sent.
    start();  // the client stopped with two writes on their way
    world->stepFrames(2);
    EXPECT_EQ(storedState(reward), WriteState::Unknown);
    EXPECT_EQ(storedState(other), WriteState::Unknown);
    // The end of the mission waited only for its reward, whose fate is now unknown.
    EXPECT_EQ(sent(2), std::vector<std::string>{"endMsn msn_id=2"});
    EXPECT_EQ(storedState(end), WriteState::Sending);
    EXPECT_EQ(requests().unknown().size(), 2u);
    world->stepSeconds(30);
    EXPECT_EQ(http.sent.size(), 3u);

    // This time endMsn was on its way, so it is not sent again either and the count stays at 3.
    start();
    world->stepFrames(2);
    EXPECT_EQ(http.sent.size(), 3u) << "an unknown outcome is never sent again, however often the client starts";
    EXPECT_EQ(http.sent[2].request.url, std::string(kPrefix) + "endMsn");
    auto reply = settled(reward);
    ASSERT_TRUE(reply) << "settled() of an entry a restart read as unknown never returns";
    EXPECT_EQ(reply->outcome, Outcome::Unknown);
    EXPECT_EQ(firstRun.url, std::string(kPrefix) + "sendRewards");
}

}  // namespace
}  // namespace kest::net
