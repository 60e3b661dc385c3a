// A write that reached the server must not reach it twice, whatever the connection does: a
// server that keeps the connection of a read alive, then reads each write whole and closes
// the connection without answering.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "answer_of.hpp"
#include "backends/curl/curl_http.hpp"
#include "backends/sqlite/sqlite_outbox.hpp"
#include "engine/world.hpp"
#include "integration/raw_http_server.hpp"
#include "net/outcome.hpp"
#include "net/requests.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_system.hpp"
#include "support/log_capture.hpp"
#include "temp_folder.hpp"

namespace kest {
namespace {

using namespace std::chrono_literals;
using platform::Delivery;
using platform::HttpRequest;
using platform::HttpResponse;
using testing::RawReply;
using testing::RawRequest;

constexpr std::chrono::milliseconds kPatience = 20s;

// Answers reads on a kept-alive connection; hangs up on every write once it has read it.
class HangingUpOnWrites {
public:
    int received(const std::string& body) {
        std::lock_guard lock(mutex_);
        return writes_[body];
    }
    std::map<std::string, int> writes() {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    std::string base() const { return server_.base(); }

private:
    RawReply answer(const RawRequest& request) {
        if (request.method != "POST") return {.body = R"({"retCode":0})"};
        std::lock_guard lock(mutex_);
        ++writes_[request.target + " " + request.body];
        return {.hangUp = true};
    }

    std::mutex mutex_;
    std::map<std::string, int> writes_;
    testing::RawHttpServer server_{[this](const RawRequest& r) { return answer(r); }};  // last: stops first
};

HttpResponse fetch(backends::CurlHttp& http, HttpRequest request) { return testing::answerOf(http, std::move(request), kPatience); }

TEST(CurlWriteOnce, AWriteOnAConnectionOfItsOwnIsReceivedOnceWhereCurlSendsAReusedOneAgain) {
    HangingUpOnWrites server;
    struct Case {
        Delivery delivery;
        std::string body;
        int received;
    };
    // A reused connection found dead with no byte of answer makes curl connect afresh and send
    // the request again ("Connection died, retrying a fresh connect"), a POST too.
    for (const auto& c : {Case{Delivery::Once, "msn_id=1", 1}, Case{Delivery::Reusable, "msn_id=2", 2}}) {
        SCOPED_TRACE(c.body);
        backends::CurlHttp http;
        HttpResponse read = fetch(http, {.url = server.base() + "read"});
        ASSERT_EQ(read.error, "");
        HttpResponse write = fetch(http, {.method = "POST", .url = server.base() + "write", .body = c.body,
                                          .contentType = "application/x-www-form-urlencoded", .delivery = c.delivery});
        EXPECT_NE(write.error, "");
        EXPECT_FALSE(write.nothingSent) << "its bytes reached the server: " << write.error;
        EXPECT_EQ(net::outcomeOf(write), net::Outcome::Unknown) << write.error;
        EXPECT_EQ(server.received("/write " + c.body), c.received);
    }
}

// The client's whole write path over loopback: the pump, the transport and the durable store.
TEST(CurlWriteOnce, WritesPostedThroughTheOutboxAreReceivedOnceAndLeftUnknownWhenTheServerHangsUp) {
    testing::LogCapture log;
    testing::TempFolder folder;
    HangingUpOnWrites server;
    backends::CurlHttp http;
    backends::SqliteOutbox outbox(folder.path() / "outbox.db");
    testing::FakePrefs prefs;
    testing::FakeSystem system;
    prefs.values["COOKIE"] = "laravel_session=abc";
    engine::World world(engine::Services{.http = &http, .prefs = &prefs, .system = &system, .outbox = &outbox},
                        engine::Settings{.server = server.base()});
    auto& requests = net::Requests::Instance(world);
    // Frames in real time until `done`, for at most `limit`.
    auto runUntil = [&](const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < until) {
            world.step(1.f / 60);
            std::this_thread::sleep_for(2ms);
        }
        return done();
    };

    // A read first, so that a kept-alive connection waits in curl's pool.
    std::optional<net::Reply> read;
    std::function<platform::HttpRequest()> build = [&] {
        return net::buildRequest(server.base(), net::Endpoint::GetMemActInfo, "1", nullptr, prefs);
    };
    world.create("reader").start([](net::Requests& r, std::function<platform::HttpRequest()> b,
                                    std::optional<net::Reply>& out) -> engine::Task<> {
        net::ReadOptions options;  // named: g++ 12 destroys a defaulted braced argument of a co_await twice
        out = co_await r.read(b, options);
    }(requests, build, read));
    ASSERT_TRUE(runUntil([&] { return read.has_value(); }));
    ASSERT_EQ(read->outcome, net::Outcome::Answered);

    const std::vector<net::Endpoint> writes = {net::Endpoint::SendRewards, net::Endpoint::IncreaseTag, net::Endpoint::EndMsn};
    std::vector<net::WriteId> ids;
    for (auto endpoint : writes) {
        net::Form form;
        form.add("msn_id", 2);
        auto posted = requests.post({.domain = server.base(), .endpoint = endpoint, .form = form, .group = net::missionGroup(2)});
        ASSERT_TRUE(posted) << posted.error;
        ids.push_back(posted.id);
    }
    std::map<net::WriteId, net::Outcome> outcomes;
    for (auto id : ids)
        world.create("waiter").start([](net::Requests& r, net::WriteId i, std::map<net::WriteId, net::Outcome>& out) -> engine::Task<> {
            out[i] = (co_await r.settled(i)).outcome;
        }(requests, id, outcomes));
    ASSERT_TRUE(runUntil([&] { return outcomes.size() == ids.size(); }));
    runUntil([] { return false; }, 500ms);  // time for a write sent again by mistake to arrive

    for (auto id : ids) EXPECT_EQ(outcomes[id], net::Outcome::Unknown) << "entry " << id;
    std::map<std::string, int> want;
    for (auto endpoint : writes) want["/" + std::string(net::endpointRow(endpoint).path) + " msn_id=2"] = 1;
    EXPECT_EQ(server.writes(), want);
    auto stored = outbox.list();
    ASSERT_EQ(stored.size(), ids.size());
    for (const auto& e : stored) EXPECT_EQ(e.state, platform::WriteState::Unknown) << e.endpoint << ": " << e.note;
}

}  // namespace
}  // namespace kest
