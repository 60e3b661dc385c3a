/*
 * FlowTest joins the fake services, a log capture and a world whose scene loaders note their names
 * in loaded, so tests can read the path taken. startSignedIn() brings the controller to its first
 * request; answer() feeds in one reply and runs the frame that applies it. Message probes keep
 * what the controller sent, for tests to read back.
 */
#pragma once
// A world with fake services and stand-in scenes for the navigation controller's tests:
// "hexMain" holds the controller with a probe tile template; other scenes are empty.
#include <gtest/gtest.h>

#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"

namespace kest::testing {

// Records what the controller tells a tile.
struct TileProbe : engine::BehaviourOf<TileProbe> {
    engine::Vec3 center;
    int activityId = 0, missionId = 0, flyAways = 0;
    std::string topic;
    // Empty until the message comes, which tells an unset colour from a black one.
    std::optional<engine::Color> topicColor, color;
    void SetCenterPos(engine::Vec3 v) { center = v; }
    void SetActivityId(int id) { activityId = id; }
    void SetMissionId(int id) { missionId = id; }
    void SetTopic(std::string t) { topic = t; }
    void SetTopicColor(engine::Color c) { topicColor = c; }
    void SetColor(engine::Color c) { color = c; }
    void FlyAway() { ++flyAways; }
    const engine::MessageTable* messages() const override {
        using engine::handler;
        // Built on the first call and shared by the probes. Handlers are found by these strings,
        // so they must match the names the controller sends.
        static const auto t = engine::MessageTable::of<TileProbe>({
            {"SetCenterPos", handler(&TileProbe::SetCenterPos)},
            {"SetActivityId", handler(&TileProbe::SetActivityId)},
            {"SetMissionId", handler(&TileProbe::SetMissionId)},
            {"SetTopic", handler(&TileProbe::SetTopic)},
            {"SetTopicColor", handler(&TileProbe::SetTopicColor)},
            {"SetColor", handler(&TileProbe::SetColor)},
            {"FlyAway", handler(&TileProbe::FlyAway)},
        });
        return &t;
    }
};

// Receives "SpeedUp" like the logo does.
struct LogoProbe : engine::BehaviourOf<LogoProbe> {
    int speedUps = 0;
    void SpeedUp() { ++speedUps; }
    const engine::MessageTable* messages() const override {
        static const auto t = engine::MessageTable::of<LogoProbe>({{"SpeedUp", engine::handler(&LogoProbe::SpeedUp)}});
        return &t;
    }
};

class FlowTest : public ::testing::Test, protected FakePlatform {
protected:
    LogCapture log;
    // Needs services() and settings() from the FakePlatform base, which is built before the
    // members and destroyed after them.
    engine::World world{services(), settings()};
    std::vector<std::string> loaded;

    FlowTest() {
        for (const char* name : {"login", "Mission", "WebView", "UserInfo", "Reward", "Redeem", "Trigger", "Trigger1",
                                 "trigger_qr_api", "trigger_qr_match", "keeper_question", "keeper_survey", "keeper_mqtt",
                                 "keeper_photo", "ActivityMice"})
            world.registerScene(name, [this, name](engine::World&) { loaded.push_back(name); });
        world.registerScene("hexMain", [this](engine::World& w) {
            loaded.push_back("hexMain");
            auto& logo = w.create("logo");
            logo.add<LogoProbe>();
            auto& update = w.create("update");
            // Hidden at first: the version tests take an active "update" as the sign of a forced
            // update.
            update.setActive(false);
            auto& menu = w.create("UserMenu");
            menu.add<engine::Animator>();
            auto& gm = w.create("GameManager").add<flow::GameManager>();
            gm.hex = tileTemplate().self();
            gm.kestLogo = logo.self();
            gm.updateButton = update.self();
        });
    }

    // hexMain can load more than once in a test, so the template is made on the first call and
    // found on later ones.
    engine::SceneObject& tileTemplate() {
        if (auto* t = world.findTemplate("hex")) return *t;
        auto& t = world.createTemplate("hex");
        t.tag = "hex";
        t.add<TileProbe>();
        return t;
    }

    // Loads "hexMain" with a stored cookie and lets the controller start.
    flow::GameManager& startSignedIn() {
        // Must come before the load: without a cookie the controller goes to login. The step below
        // lets it start and send the version check.
        prefs.values["COOKIE"] = "laravel_session=abc";
        world.loadSceneNow("hexMain");
        world.step(1.f / 60);
        return flow::GameManager::Instance(world);
    }

    // Answers the first waiting request whose address contains `part`, then runs a frame.
    void answer(const std::string& part, const std::string& body) {
        // A failed ASSERT leaves this function but not the calling test, which goes on.
        auto* sent = http.pending(part);
        ASSERT_NE(sent, nullptr) << "no request waiting for " << part;
        http.answer(sent->id, FakeHttp::ok(body));
        world.step(1.f / 60);
    }

    std::vector<TileProbe*> tiles() { return world.findBehaviours<TileProbe>(); }
};

}  // namespace kest::testing
