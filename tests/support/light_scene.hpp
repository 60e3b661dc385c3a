#pragma once
// A world put on the light keeper's scene: signed in, the controller started, on a mission
// whose first keeper is the light at `server` with base topic `topic`.
#include <string>

#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "scenes/scenes.hpp"
#include "support/fake_prefs.hpp"

namespace kest::testing {

inline void enterLightScene(engine::World& world, FakePrefs& prefs, const std::string& server, const std::string& topic) {
    prefs.values["COOKIE"] = "laravel_session=abc";
    scenes::registerScenes(world);
    auto& gm = flow::GameManager::Instance(world);
    world.step(1.f / 60);
    gm.msnInfo = net::mission{};
    gm.msnInfo->keeper.push_back({.kpr_type = "mqtt", .kpr_content = {.mqtt_server = server, .mqtt_topic = topic}});
    world.loadSceneNow("keeper_mqtt");
    world.step(1.f / 60);
}

}  // namespace kest::testing
