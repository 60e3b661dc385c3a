// The light keeper against brokers that try to fill the client's memory or to make it reconnect
// in a tight loop: each is dropped with the reason in the log and retried after growing pauses.
#include <string>
#include <vector>

#include "hostile_broker.hpp"
#include "light_rig.hpp"
#include "support/log_capture.hpp"

using namespace kest;
using kest::testing::HostileBroker;
using kest::testing::LightWorld;

namespace {

constexpr std::size_t kHugePublish = 64u << 20;

// The pauses the keeper chose, in order, from its "connecting again in" lines.
std::vector<double> pausesIn(const kest::testing::LogCapture& log) {
    std::vector<double> pauses;
    const std::string mark = "connecting again in ";
    for (const auto& line : log.errors())
        if (auto at = line.find(mark); at != std::string::npos) pauses.push_back(std::stod(line.substr(at + mark.size())));
    return pauses;
}

struct Hostile {
    const char* name;
    HostileBroker::Script script;
    const char* reason;  // in the log line of every drop
    std::function<void(LightWorld&, const HostileBroker&)> holds;
};

TEST(HostileBroker, IsDroppedWithItsReasonAndRetriedAfterGrowingPauses) {
    const backends::IntakeLimits limits;
    const Hostile cases[] = {
        {"QoS 2 never released", {.flood = [] { return kest::testing::unreleasedQos2(); }}, "waiting for their PUBREL",
         [&](LightWorld& light, const HostileBroker&) {
             EXPECT_EQ(light.mqtt.mostUnreleased(), limits.maxUnreleased) << "held up to the limit, never past it";
         }},
        {"one huge PUBLISH", {.flood = [] { return kest::testing::onePublishOf(kHugePublish); }}, "over the limit",
         [&](LightWorld& light, const HostileBroker& broker) {
             EXPECT_LE(light.mqtt.largestPacket(), limits.maxPacketBytes) << "libmosquitto never saw it";
             for (std::size_t sent : broker.floodSent()) EXPECT_LT(sent, kHugePublish) << "the client stopped reading";
         }},
        {"garbage after CONNACK", {.floodAfterSubAck = false, .flood = [] { return kest::testing::garbage(); }}, "connection dropped",
         [](LightWorld&, const HostileBroker&) {}},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        kest::testing::LogCapture log;
        HostileBroker broker(c.script);
        LightWorld light(broker.port(), "kest-test/hostile");
        std::vector<double> pauses;
        ASSERT_TRUE(light.runUntil([&] { return (pauses = pausesIn(log)).size() >= 3; }, 20)) << log.all();
        // Jittered to half or all of 0.5, 1, 2 s: the third has doubled twice, where a reset on
        // every CONNACK would keep each at 0.5 s at most.
        EXPECT_GE(pauses[2], 1.0) << log.all();
        EXPECT_GE(pauses[2], pauses[0]);
        for (const auto& line : log.errors()) {
            if (line.find("connecting again") == std::string::npos) continue;
            EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        }
        EXPECT_TRUE(log.all().find("mqttTest: connected to") != std::string::npos) << "the broker was taken for one";
        c.holds(light, broker);
    }
}

}  // namespace
