// kest-crowd against real brokers: a few hundred keepers on one mosquitto, and a small crowd on
// the bridged cluster while one of its nodes goes away and comes back. Each run's report is
// checked against a subscriber of the test's own that counts the answers.
#include <thread>

#include "crowd_rig.hpp"
#include "light_rig.hpp"

using namespace kest;
using kest::testing::ShowPeer;

namespace {

std::string freshTopic(const char* name) {
    return std::string("kest-test/") + name + "/" + backends::DesktopSystem({".", "."}, "").newGuid();
}

long number(const nlohmann::json& report, const char* group, const char* field) {
    return report.contains(group) && report[group].contains(field) ? report[group][field].get<long>() : -1;
}

TEST(CrowdOnABroker, EveryPhoneGetsEveryColourOnceAndEachTextOnlyItsPhone) {
    const int port = kest::testing::servicesBrokerPort();
    ASSERT_NE(port, 0);
    const std::string topic = freshTopic("crowd");
    ShowPeer counter(port, topic);
    ASSERT_TRUE(counter.ready()) << counter.problem();
    constexpr long kPhones = 300;
    nlohmann::json report = kest::testing::runCrowd("--phones " + std::to_string(kPhones) + " --broker 127.0.0.1:" +
                                                        std::to_string(port) + " --topic " + topic +
                                                        " --seconds 3 --rate 10 --texts 2 --connect-wait 60",
                                                    "crowd-broker-report");
    ASSERT_TRUE(report.is_object());

    EXPECT_EQ(number(report, "connect", "ever_connected"), kPhones);
    EXPECT_EQ(number(report, "connect", "failures"), 0);
    const long published = number(report, "colours", "published");
    EXPECT_GE(published, 10);
    EXPECT_EQ(number(report, "colours", "received"), published * kPhones);
    EXPECT_EQ(number(report, "colours", "phones_with_every_colour"), kPhones);
    EXPECT_EQ(number(report, "colours", "duplicates"), 0);

    const long texts = number(report, "texts", "sent");
    EXPECT_GE(texts, 2);
    EXPECT_EQ(number(report, "texts", "shown_on_their_phone"), texts);
    EXPECT_EQ(number(report, "texts", "shown_elsewhere"), 0);

    // Every phone announced itself and answered every colour and text.
    const long answers = number(report, "answers", "sent");
    EXPECT_EQ(answers, kPhones * (1 + published + texts));
    EXPECT_TRUE(counter.heardInAll(answers, 10)) << counter.answersInAll() << " of " << answers;
    EXPECT_EQ(counter.answersInAll(), answers);
}

TEST(CrowdOnTheCluster, PhonesOfAStoppedNodeComeBackThroughTheBalancer) {
    kest::testing::OwnCluster cluster(std::filesystem::path(KEST_BUILD_DIR) / "crowd-cluster");
    ASSERT_TRUE(cluster.start()) << "scripts/cluster needs mosquitto and haproxy: run scripts/setup";
    const std::string topic = freshTopic("cluster");
    ShowPeer counter(cluster.nodePort(2), topic);  // not on the node that goes
    ASSERT_TRUE(counter.ready()) << counter.problem();
    constexpr long kPhones = 120;
    nlohmann::json report;
    std::thread crowd([&] {
        report = kest::testing::runCrowd("--phones " + std::to_string(kPhones) + " --broker 127.0.0.1:" +
                                             std::to_string(cluster.balancerPort()) + " --topic " + topic +
                                             " --seconds 12 --rate 10 --texts 0 --connect-wait 60",
                                         "crowd-cluster-report");
    });
    // Each phone has announced itself and answered a few colours: the show is on everywhere.
    const bool showing = counter.heardInAll(kPhones * 5, 60);
    const bool stopped = showing && cluster.stopNode(1);
    // The keepers' first pauses (0.5, 1 and 2 s at most) pass while node 1 is away.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const bool restarted = stopped && cluster.startNode(1);
    crowd.join();
    ASSERT_TRUE(showing) << counter.answersInAll() << " answers only";
    ASSERT_TRUE(stopped && restarted);
    ASSERT_TRUE(report.is_object());

    EXPECT_EQ(number(report, "connect", "ever_connected"), kPhones);
    EXPECT_EQ(number(report, "connect", "connected_at_end"), kPhones);
    const long reconnects = number(report, "connect", "reconnects");
    EXPECT_GT(reconnects, 0) << "the balancer had put phones on node 1";
    EXPECT_LT(reconnects, kPhones) << "only node 1's phones lost their broker";
    EXPECT_EQ(number(report, "recovery_ms", "count"), reconnects) << "each phone that came back showed colours again";
    EXPECT_EQ(report.value("dark_at_end", -1), 0);
    EXPECT_EQ(number(report, "colours", "duplicates"), 0);
}

}  // namespace
