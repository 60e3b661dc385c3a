// Real I/O is never skipped by the virtual clock: a loopback server that answers after a real
// delay, and a timer that waits longer than that delay beside the request. The clock must not
// run the timer out while the answer is on its way.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "backends/curl/curl_http.hpp"
#include "engine/awaitables.hpp"
#include "engine/virtual_clock.hpp"
#include "support/loopback_server.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kest::engine;
using kest::backends::CurlHttp;

struct Event {
    std::string what;
    double at = 0;  // world time
};

kest::platform::HttpRequest get(std::string url) {
    kest::platform::HttpRequest r;
    r.url = std::move(url);
    return r;
}

TEST(VirtualClockHttp, AnAnswerDelayedInRealTimeComesBeforeALongerTimer) {
    kest::testing::LoopbackServer server;
    server.routes().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(2s);
        res.set_content("late but here", "text/plain");
    });
    server.start();
    CurlHttp http;
    World world(Services{.http = &http});
    SceneObject& owner = world.create("owner");
    std::vector<Event> events;

    auto ask = [&]() -> Task<> {
        kest::platform::HttpResponse answer = co_await kest::engine::http(get(server.address("/slow")));
        events.push_back({answer.error.empty() ? answer.body : answer.error, world.time()});
    };
    auto wait = [&]() -> Task<> {
        co_await seconds(5);
        events.push_back({"timer", world.time()});
    };
    owner.start(ask());
    owner.start(wait());
    VirtualClock clock(world);
    for (int frames = 0; events.size() < 2 && frames < 100000; ++frames) clock.frame();

    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].what, "late but here");
    EXPECT_EQ(events[1].what, "timer");
    // Once the answer is in, the rest of the wait is skipped: the timer fires at its moment.
    EXPECT_NEAR(events[1].at, 5, 1e-9);
    EXPECT_GT(clock.skippedSeconds(), 0);
}

}  // namespace
