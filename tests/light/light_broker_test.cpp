// The light keeper with the real MQTT client and the Debian broker on loopback.
#include <atomic>

#include "light_rig.hpp"
#include "support/log_capture.hpp"

using namespace kest;
using kest::testing::LightWorld;
using kest::testing::ShowPeer;

namespace {

std::string freshTopic(const char* name) {
    return std::string("kest-test/") + name + "/" + backends::DesktopSystem({".", "."}, "").newGuid();
}

// The announcement is a client's first answer, so the broadcast brings its count to 2 and the
// addressed text to 3.
TEST(LightOnTheBroker, TwoClientsShareBroadcastsAndOnlyOneSeesItsAddressedText) {
    int port = kest::testing::servicesBrokerPort();
    ASSERT_NE(port, 0);
    std::string topic = freshTopic("two");
    ShowPeer show(port, topic);
    ASSERT_TRUE(show.ready()) << show.problem();
    LightWorld a(port, topic), b(port, topic);
    std::string uidA = a.keeper()->uid, uidB = b.keeper()->uid;
    ASSERT_NE(uidA, uidB);
    auto both = [&] { return show.answers(uidA) >= 1 && show.answers(uidB) >= 1; };
    // runUntil drives only the frames of the world it is called on, so the condition has to run
    // b's frames as well.
    ASSERT_TRUE(a.runUntil([&] { b.frame(); return both(); }, 5)) << "both clients announce themselves";

    ASSERT_TRUE(show.send("FFFFFFFF<c>1,0,0"));
    auto red = [](LightWorld& w) { return w.light() == engine::Color{1, 0, 0, 1}; };
    EXPECT_TRUE(a.runUntil([&] { b.frame(); return red(a) && red(b); }, 5));
    EXPECT_TRUE(show.heard(uidA, 2, 2) && show.heard(uidB, 2, 2)) << "every message is answered";

    ASSERT_TRUE(show.send(kest::testing::target(uidA) + "<t>只給 A"));
    EXPECT_TRUE(a.runUntil([&] { b.frame(); return a.text("txtMessage") == "只給 A"; }, 5));
    EXPECT_TRUE(show.heard(uidB, 3, 2)) << "the other client still answers";
    // b's answer has been heard, so the message did reach it; one more frame gives a wrongly
    // accepted text the chance to show before the label is checked.
    b.frame();
    EXPECT_EQ(b.text("txtMessage"), "");
}

// The broker sends a burst's QoS 2 messages past its in-flight window once the phone answers
// between them, so far more than the client's 64 wait for their PUBREL at once.
TEST(LightOnTheBroker, AQos2BurstIsShownAndAnsweredOnceEachOnOneConnection) {
    int port = kest::testing::servicesBrokerPort();
    ASSERT_NE(port, 0);
    kest::testing::LogCapture log;
    std::string topic = freshTopic("burst");
    ShowPeer show(port, topic);
    ASSERT_TRUE(show.ready()) << show.problem();
    LightWorld light(port, topic);
    std::string uid = light.keeper()->uid;
    ASSERT_TRUE(light.runUntil([&] { return show.answers(uid) >= 1; }, 5));

    constexpr int kTexts = 999;
    // The number is closed in on both sides so that a search for text 1 does not also match texts
    // 10 or 100.
    auto text = [](int i) { return "第 " + std::to_string(i) + " 則"; };
    for (int i = 0; i < kTexts; ++i) ASSERT_TRUE(show.send("FFFFFFFF<t>" + text(i), 2));
    // The colour goes last: its order is shown correctly only if nothing overtakes the 999 texts
    // before it. The expected count is 1 + 999 + 1 = 1001.
    ASSERT_TRUE(show.send("FFFFFFFF<c>0,1,0", 2));
    const long expected = 1 + kTexts + 1;  // the announcement, then one answer a message
    EXPECT_TRUE(light.runUntil([&] { return show.answers(uid) >= expected; }, 30)) << show.answers(uid);
    light.runUntil([] { return false; }, 0.5);  // a doubled message would be answered by now
    EXPECT_EQ(show.answers(uid), expected);
    EXPECT_TRUE(light.mqtt.isConnected());
    for (const auto& line : log.errors())
        if (line.find("connecting again") != std::string::npos) ADD_FAILURE() << "the connection dropped: " << line;
    // Lost and doubled texts are counted apart, since one of each would cancel out in the total of
    // answers checked above.
    int missing = 0, doubled = 0;
    for (int i = 0; i < kTexts; ++i) {
        const int seen = log.count("MQTT:FFFFFFFF<t>" + text(i));
        missing += seen == 0;
        doubled += seen > 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(light.light(), (engine::Color{0, 1, 0, 1})) << "the last order is the one shown";
    EXPECT_EQ(light.text("txtMessage"), text(kTexts - 1));
    EXPECT_LE(light.mqtt.mostUnreleased(), backends::IntakeLimits{}.maxUnreleased)
        << "what came past the window waited in the guard, not in libmosquitto";
}

TEST(LightOnTheBroker, ABrokerRestartIsSurvivedWithinTheBackoff) {
    kest::testing::OwnBroker broker(std::filesystem::path(KEST_BUILD_DIR) / "light-restart-broker");
    ASSERT_TRUE(broker.start());
    std::string topic = freshTopic("restart");
    LightWorld light(broker.port(), topic);
    ASSERT_TRUE(light.runUntil([&] { return light.mqtt.isConnected(); }, 5));

    broker.stop();
    ASSERT_TRUE(light.runUntil([&] { return !light.text("txtStatus").empty(); }, 5)) << "the drop shows";
    light.runUntil([] { return false; }, 1);  // a few failed attempts while it is away
    // The broker must return on the same port, because the client goes on trying the one it was
    // given at the start.
    ASSERT_TRUE(broker.start(broker.port()));
    ShowPeer show(broker.port(), topic);
    ASSERT_TRUE(show.ready()) << show.problem();
    // Back within the pauses so far (0.5 + 1 + 2 s at most) and the next one.
    std::string uid = light.keeper()->uid;
    EXPECT_TRUE(light.runUntil([&] { return show.answers(uid) >= 1; }, 8)) << "announced again";
    // The announcement leaves from the network thread; the frame loop hears of the connection
    // in its next frame.
    EXPECT_TRUE(light.runUntil([&] { return light.text("txtStatus").empty(); }, 1)) << "the drop message goes";
    // An announcement only proves that the client can publish. This colour arrives only if the new
    // connection subscribed to the topic too, as the broker that came back is a fresh process.
    ASSERT_TRUE(show.send("FFFFFFFF<c>0,0,1"));
    EXPECT_TRUE(light.runUntil([&] { return light.light() == engine::Color{0, 0, 1, 1}; }, 5)) << "subscribed again";
}

TEST(LightOnTheBroker, LeavingTheSceneWhileMessagesStreamInIsClean) {
    int port = kest::testing::servicesBrokerPort();
    ASSERT_NE(port, 0);
    std::string topic = freshTopic("leave");
    ShowPeer show(port, topic);
    ASSERT_TRUE(show.ready()) << show.problem();
    LightWorld light(port, topic);
    std::string uid = light.keeper()->uid;
    ASSERT_TRUE(light.runUntil([&] { return show.answers(uid) >= 1; }, 5));

    // The sender thread keeps publishing across the whole departure, so leave() runs with messages
    // queued, in delivery and still to come. The flag is atomic because this thread clears it
    // while the other reads it.
    std::atomic<bool> streaming{true};
    std::thread stream([&] {
        for (int i = 0; streaming; ++i) {
            // Colours alternate between 0 and 1 in red, and those with i = 0, 3, 6 and so on go
            // out at QoS 2, so both the plain delivery and the longer handshake are under way when
            // the scene goes.
            show.send("FFFFFFFF<c>" + std::to_string(i % 2) + ",0,0", i % 3 == 0 ? 2 : 0);
            show.send("FFFFFFFF<t>" + std::to_string(i), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // More than 50 answers means the stream itself is being answered, not just the announcement.
    // The check is an EXPECT because an early return would destroy a thread that is still
    // joinable, which terminates the process.
    EXPECT_TRUE(light.runUntil([&] { return show.answers(uid) > 50; }, 5));
    light.leave();
    EXPECT_FALSE(light.mqtt.isConnected());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // answers already on their way
    // The baseline is taken after the pause, while the stream still runs. A keeper that had
    // outlived its scene would answer during the next 20 frames and move the count.
    int answered = show.answers(uid);
    for (int i = 0; i < 20; ++i) light.frame();
    streaming = false;
    // The thread uses `show` and `streaming` by reference, so it has to end before they go out of
    // scope.
    stream.join();
    EXPECT_EQ(show.answers(uid), answered) << "nothing answers once the scene is gone";
    EXPECT_EQ(light.keeper(), nullptr);
}

}  // namespace
