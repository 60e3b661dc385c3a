// The light keeper against a fake MQTT client: what it sends, how it reads action messages,
// what the screen shows and how it survives a broker that is away.
#include <gtest/gtest.h>

#include <regex>

#include "engine/elements.hpp"
#include "flow/game_manager.hpp"
#include "keeper/light_message.hpp"
#include "keeper/mqtt_test.hpp"
#include "scenes/scenes.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"
#include "support/light_scene.hpp"
#include "support/log_capture.hpp"

using namespace kest;

namespace {

constexpr float kFrame = 1.f / 60;

// The fake client and the log are declared before the world because the world is built with a
// pointer to the client. Destruction runs the other way round, so the world is gone before the
// client it points to.
class LightKeeper : public ::testing::Test, protected kest::testing::FakePlatform {
protected:
    kest::testing::FakeMqtt mqtt;
    kest::testing::LogCapture log;
    engine::World world{servicesWithMqtt(), settingsWithPort()};

    engine::Services servicesWithMqtt() {
        auto s = services();
        s.mqtt = &mqtt;
        return s;
    }
    static engine::Settings settingsWithPort() {
        auto s = settings();
        // A port of the test's own, so that the endpoint check shows the setting reaching the
        // client.
        s.mqttPort = 18830;
        return s;
    }

    // Signed in, on a mission whose first keeper is the light on `server`.
    void enter(const std::string& server = "127.0.0.1") { kest::testing::enterLightScene(world, prefs, server, "show"); }
    // Connected, subscribed and announced; the record of publications starts empty.
    void enterConnected() {
        enter();
        mqtt.accept();
        world.step(kFrame);
        // The announcement has the same topic and payload as an answer, so answers() would count
        // it if it stayed in the record.
        mqtt.published.clear();
    }

    keeper::mqttTest& keeper() { return *world.findBehaviour<keeper::mqttTest>(); }
    engine::Color light() { return world.find("Main Camera")->get<engine::CameraBackground>()->color; }
    std::string shown(const char* name) { return world.find(name)->get<engine::Text>()->text; }
    // Counts only publications right in every respect: topic, own short id, QoS 0 and not
    // retained. An announcement has the same form and is counted too.
    std::size_t answers() {
        std::size_t n = 0;
        for (auto& p : mqtt.published) n += p.topic == "show/status" && p.payload == keeper().uid && p.qos == 0 && !p.retain;
        return n;
    }
};

TEST_F(LightKeeper, ConnectsAsANewClientThenSubscribesAndAnnouncesItself) {
    enter();
    EXPECT_TRUE(log.has("mqtt_server: 127.0.0.1")) << log.all();
    EXPECT_TRUE(log.has("mqtt_topic: show"));
    EXPECT_EQ(mqtt.endpoint.host, "127.0.0.1");
    EXPECT_EQ(mqtt.endpoint.port, 18830);
    EXPECT_EQ(mqtt.endpoint.keepAliveSeconds, 60);
    EXPECT_EQ(mqtt.endpoint.clientId, keeper().clientId);
    // The form of a random (version 4) UUID, whose third group starts with 4.
    EXPECT_TRUE(std::regex_match(keeper().clientId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_EQ(keeper().uid, keeper::shortIdOf(keeper().clientId));
    EXPECT_TRUE(mqtt.subscriptions.empty()) << "nothing is sent before the broker accepts";

    // No frame is stepped between accept() and the checks, so subscribing and announcing must
    // happen in the callback itself and not in the next update.
    mqtt.accept();
    ASSERT_EQ(mqtt.subscriptions.size(), 1u);
    EXPECT_EQ(mqtt.subscriptions[0].topic, "show/action");
    EXPECT_EQ(mqtt.subscriptions[0].qos, 2);
    EXPECT_EQ(answers(), 1u);
    EXPECT_EQ(mqtt.published.size(), 1u);
}

TEST(LightShortId, IsTheFnv1aHashInUppercaseHexWithoutLeadingZeros) {
    // With no bytes to mix in, the result is the hash's 32-bit starting value.
    EXPECT_EQ(keeper::shortIdOf(""), "811C9DC5");
    EXPECT_EQ(keeper::shortIdOf("a"), "E40C292C");
    EXPECT_EQ(keeper::shortIdOf("foobar"), "BF9CF968");
    // 1 to 8 characters, whatever the id.
    for (int i = 0; i < 2000; ++i) {
        // Leading zeros are dropped, so some ids are shorter than 8 characters; the first digit is
        // never 0.
        auto id = keeper::shortIdOf(std::to_string(i));
        EXPECT_TRUE(std::regex_match(id, std::regex("[1-9A-F][0-9A-F]{0,7}"))) << id;
    }
}

// One row of the table: the payloads are delivered in order within a single frame, then the light
// and the text are compared with the last two fields.
struct MessageCase {
    const char* name;
    std::vector<std::string> payloads;  // "{uid}" stands for the client's own short id, padded to 8
    std::optional<engine::Color> light;  // black when none
    std::string text;
};

// Lets GoogleTest print a case by its name instead of its raw bytes.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class LightMessages : public LightKeeper, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(LightMessages, ChangeOnlyWhatIsForThisClientAndAreAllAnswered) {
    enterConnected();
    std::string own = keeper().uid;
    // Pads to the 8 characters the header has room for, "A1" becoming "000000A1", so that the
    // value starts at character 11. The id is still found, as it may stand anywhere in the
    // message. It has at most 8 characters, so the subtraction cannot wrap.
    own.insert(0, 8 - own.size(), '0');
    for (std::string payload : GetParam().payloads) {
        if (auto at = payload.find("{uid}"); at != std::string::npos) payload.replace(at, 5, own);
        mqtt.deliver("show/action", payload);
        EXPECT_TRUE(log.has("MQTT:" + payload)) << log.all();
    }
    // One frame for all payloads together: what the screen shows is the state after the last of
    // them.
    world.step(kFrame);
    engine::Color want = GetParam().light.value_or(engine::Color{0, 0, 0, 1});
    EXPECT_EQ(light(), want);
    EXPECT_EQ(shown("txtMessage"), GetParam().text);
    // Messages for other clients and unreadable ones are answered as well, one answer each.
    EXPECT_EQ(answers(), GetParam().payloads.size());
}

// The value is whatever follows the first 11 characters, wherever target and kind stand:
// "<c>FFFFFFFF0,1,0" has 3 + 8 characters before "0,1,0". One extra character in front moves the
// cut, so "燈FFFFFFFF<t>ab" yields ">ab". With both kinds present the value is read as a colour,
// and "0,0,1<c>" is none, so neither light nor text changes. Two numbers leave blue at 0 and alpha
// at 1; five numbers are refused and the earlier colour stays.
INSTANTIATE_TEST_SUITE_P(
    Table, LightMessages,
    ::testing::Values(
        MessageCase{"BroadcastColour", {"FFFFFFFF<c>1,0,0"}, engine::Color{1, 0, 0, 1}, ""},
        MessageCase{"AddressedText", {"{uid}<t>燈光秀開始"}, std::nullopt, "燈光秀開始"},
        MessageCase{"ForAnotherClient", {"0000FFFF<t>not you", "1234567G<c>1,1,1"}, std::nullopt, ""},
        MessageCase{"UnknownKind", {"FFFFFFFF<x>hello"}, std::nullopt, ""},
        MessageCase{"TwoTextsInOneFrameShowTheSecond", {"FFFFFFFF<t>first", "FFFFFFFF<t>second"}, std::nullopt, "second"},
        MessageCase{"EmptyColourValue", {"FFFFFFFF<c>"}, std::nullopt, ""},
        MessageCase{"ColourWithTwoNumbers", {"FFFFFFFF<c>0.5,1"}, engine::Color{0.5f, 1, 0, 1}, ""},
        MessageCase{"UnparsableColourChangesNothing",
                    {"FFFFFFFF<c>0,0,1", "FFFFFFFF<c>red", "FFFFFFFF<c>1,0,0,1,0"}, engine::Color{0, 0, 1, 1}, ""},
        MessageCase{"KindAndTargetAnywhereValueFromCharacter11", {"<c>FFFFFFFF0,1,0", "FFFFFFFF<t><c>"},
                    engine::Color{0, 1, 0, 1}, ""},
        MessageCase{"ColourBeatsText", {"FFFFFFFF<t>0,0,1<c>"}, std::nullopt, ""},
        MessageCase{"PositionsCountCharactersNotBytes", {"燈FFFFFFFF<t>ab"}, std::nullopt, ">ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// A short id can make a message for this client shorter than the 11-character header.
TEST(LightMessage, NeedsAtLeastElevenCharacters) {
    // "A1<t>" is 5 characters, so "hello" makes 10 and there is no value. One more gives an empty
    // value, and the twelfth character is the first to be part of it.
    EXPECT_FALSE(keeper::readLightMessage("A1<t>hello", "A1").text);
    EXPECT_EQ(keeper::readLightMessage("A1<t>hello!", "A1").text, "");
    EXPECT_EQ(keeper::readLightMessage("A1<t>hello!!", "A1").text, "!");
    // Counted in bytes this would be 20 and pass the limit.
    EXPECT_FALSE(keeper::readLightMessage("A1<c>燈燈燈燈燈", "A1").color) << "ten characters, more bytes";
}

TEST_F(LightKeeper, IsBlackBeforeAnyColourAndSetsTheLightEveryFrame) {
    enterConnected();
    world.stepFrames(3);
    EXPECT_EQ(light(), (engine::Color{0, 0, 0, 1}));
    // The fourth number is the alpha, which is 1 when left out.
    mqtt.deliver("show/action", "FFFFFFFF<c>0,0,1,0.5");
    world.step(kFrame);
    EXPECT_EQ(light(), (engine::Color{0, 0, 1, 0.5f}));
    // Something else changes the background; the keeper must put its colour back in the next
    // frame, not only when a message arrives.
    world.find("Main Camera")->get<engine::CameraBackground>()->color = {1, 1, 1, 1};
    world.step(kFrame);
    EXPECT_EQ(light(), (engine::Color{0, 0, 1, 0.5f}));
}

TEST_F(LightKeeper, WaitsForTheShowInWordsUntilItsFirstMessageEvenOneForAnotherPhone) {
    enterConnected();
    world.stepFrames(3);
    EXPECT_EQ(shown("txtMessage"), "等待燈光秀開始…");
    // Not addressed to this client, yet it shows that the show is running, so the waiting text
    // goes and nothing takes its place.
    mqtt.deliver("show/action", "0000FFFF<t>not you");
    world.step(kFrame);
    EXPECT_EQ(shown("txtMessage"), "");
}

TEST_F(LightKeeper, TheTextStaysUntilTheNextOne) {
    enterConnected();
    mqtt.deliver("show/action", "FFFFFFFF<t>一");
    world.stepFrames(5);
    EXPECT_EQ(shown("txtMessage"), "一");
}

TEST_F(LightKeeper, InvalidUtf8IsReadWithReplacementCharacters) {
    enterConnected();
    // The literal is split because "\xffb" would be read as one hex escape that takes in the b.
    mqtt.deliver("show/action", std::string("FFFFFFFF<t>a\xff") + "b");
    world.step(kFrame);
    EXPECT_EQ(shown("txtMessage"), "a\xEF\xBF\xBD" "b");
    // Each of the six bytes below gets a mark of its own: three for the overlong form, three for
    // the surrogate.
    std::string six;
    for (int i = 0; i < 6; ++i) six += "\xEF\xBF\xBD";
    EXPECT_EQ(keeper::utf8Text("\xE0\x80\xAF\xED\xA0\x80"), six) << "an overlong form and a surrogate";
    EXPECT_EQ(keeper::utf8Text("燈\xF0\x9F\x92\xA1"), "燈\xF0\x9F\x92\xA1");
}

TEST_F(LightKeeper, ANameInsteadOfAnAddressIsNotLookedUp) {
    enter("broker.example.com");
    // Not even one attempt is made; the user gets a status line and the log an error.
    EXPECT_EQ(mqtt.connects, 0);
    EXPECT_EQ(shown("txtStatus"), "燈光伺服器位址錯誤，無法連線");
    EXPECT_FALSE(log.errors().empty());
}

TEST_F(LightKeeper, AnIpv6LiteralIsAnAddress) {
    enter("::1");
    EXPECT_EQ(mqtt.connects, 1);
    EXPECT_EQ(mqtt.endpoint.host, "::1");
}

TEST_F(LightKeeper, AnUnreachableBrokerIsTriedAgainAfterDoublingPauses) {
    // Set before entering, since the first attempt is made while the scene loads.
    mqtt.startError = "connection refused";
    enter();
    EXPECT_EQ(shown("txtStatus"), "無法連上燈光伺服器，稍後自動重試");
    EXPECT_TRUE(log.all().find("connection refused") != std::string::npos) << log.all();
    // The fake's random unit is 0.5, so the pauses are 0.375, 0.75, 1.5 s.
    std::vector<double> attempts{world.time()};
    // The three pauses add up to 2.625 s, so the limit of 5 s only ends the loop when retries fail
    // to come.
    while (attempts.size() < 4 && world.time() < 5) {
        int before = mqtt.connects;
        world.step(kFrame);
        if (mqtt.connects != before) attempts.push_back(world.time());
    }
    ASSERT_EQ(attempts.size(), 4u);
    // The shift gives the factors 1, 2 and 4. Attempts fall on whole frames, so a pause may be off
    // by about a frame.
    for (std::size_t i = 1; i < attempts.size(); ++i)
        EXPECT_NEAR(attempts[i] - attempts[i - 1], 0.375 * (1 << (i - 1)), 1.5 * kFrame) << "pause " << i;
    mqtt.startError.clear();
    // Leaves time for the next attempt, which the fake no longer refuses.
    world.stepSeconds(3);
    mqtt.accept();
    world.step(kFrame);
    EXPECT_EQ(shown("txtStatus"), "");
    EXPECT_EQ(answers(), 1u);
}

TEST_F(LightKeeper, ADroppedConnectionIsMadeAgainWithSubscriptionAndAnnouncement) {
    enterConnected();
    mqtt.drop("connection lost");
    world.step(kFrame);
    EXPECT_EQ(shown("txtStatus"), "與燈光伺服器的連線中斷，正在重新連線");
    // Just longer than the shortest pause of 0.375 s, so exactly one new attempt fits in.
    world.stepSeconds(0.4);
    EXPECT_EQ(mqtt.connects, 2);
    EXPECT_EQ(mqtt.endpoint.clientId, keeper().clientId) << "the same client comes back";
    mqtt.accept();
    world.step(kFrame);
    // The fake keeps the first subscription in its list; the second shows that the keeper
    // subscribes anew on each connection.
    EXPECT_EQ(mqtt.subscriptions.size(), 2u);
    EXPECT_EQ(answers(), 1u);
    EXPECT_EQ(shown("txtStatus"), "");
    // A connection that lasted 10 s starts the pauses from the shortest again.
    world.stepSeconds(10);
    mqtt.drop("connection lost");
    world.step(kFrame);
    // Had the pauses gone on doubling, the next would be 0.75 s and no third attempt would be made
    // within 0.4 s.
    world.stepSeconds(0.4);
    EXPECT_EQ(mqtt.connects, 3);
}

TEST_F(LightKeeper, LeavingTheSceneClosesTheConnectionAndLateMessagesFindNoKeeper) {
    enterConnected();
    world.registerScene("elsewhere", [](engine::World& w) { w.create("Other"); });
    world.loadSceneNow("elsewhere");
    // Loading another scene removes the keeper, which has to close its connection as it goes.
    EXPECT_EQ(mqtt.disconnects, 1);
    mqtt.deliver("show/action", "FFFFFFFF<c>1,0,0");  // what a late callback could still do
    world.stepFrames(2);
    // The late message must neither crash nor bring a keeper back into the new scene.
    EXPECT_EQ(world.findBehaviour<keeper::mqttTest>(), nullptr);
}

TEST_F(LightKeeper, TheBackButtonLeadsIntoTheActivityAndTheControllersStarsHideMeanwhile) {
    // Added to the controller's object before the light scene is entered, so that it is there to
    // be hidden. The reference stays valid after the scene is left because the controller outlives
    // it.
    auto& stars = flow::GameManager::Instance(world).object().add<engine::ParticleEmitter>();
    enterConnected();
    EXPECT_FALSE(stars.enabled) << "the whole window is the light";
    world.input().setHoverOverride(world.find("BackButton")->self());
    world.input().pointerDown({});
    world.input().pointerUp({});
    world.stepFrames(3);
    EXPECT_EQ(flow::GameManager::Instance(world).state, flow::KestState::Activity);
    // Leaving by the button closes the connection once, as any other change of scene does.
    EXPECT_EQ(mqtt.disconnects, 1);
    EXPECT_TRUE(stars.enabled);
}

}  // namespace
