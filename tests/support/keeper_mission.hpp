#pragma once
// A signed-in navigation controller with a selected mission that leads to a keeper scene:
// the real quiz and survey scenes, a stand-in reward scene (counting its loads when asked),
// keeper entry 0 and one reward. Tests add the questions.
#include <string>

#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "scenes/keeper_scenes.hpp"
#include "support/fake_prefs.hpp"

namespace kest::testing {

inline net::mission& keeperMission(engine::World& world, FakePrefs& prefs, int* rewardLoads = nullptr,
                                   std::string returnUrl = "sheet-1") {
    prefs.values["COOKIE"] = "laravel_session=abc";
    world.registerScene("keeper_question", scenes::buildQuestionScene);
    world.registerScene("keeper_survey", scenes::buildSurveyScene);
    world.registerScene("Reward", [rewardLoads](engine::World&) {
        if (rewardLoads) ++*rewardLoads;
    });
    auto& gm = flow::GameManager::Instance(world);
    world.step(1.f / 60);  // starts, then waits on its version check
    auto& msn = gm.msnInfo.emplace();
    msn.keeper.push_back({.kpr_type = "question", .kpr_content = {.return_url = std::move(returnUrl)}});
    msn.reward.push_back({.rwd_type = "text"});
    return msn;
}

}  // namespace kest::testing
