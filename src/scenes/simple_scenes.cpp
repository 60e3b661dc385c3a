#include "scenes/simple_scenes.hpp"

#include "flow/game_manager.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {

void buildTriggerScene(engine::World& world, const std::string& title) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.1f, 0.12f, 0.2f, 1};
    screenText(world, "Title", title, {0.05f, 0.2f, 0.9f, 0.08f}, 0.045f);
    screenText(world, "Hint", "請對準任務標的，完成後按「繼續」", {0.05f, 0.35f, 0.9f, 0.1f});
    screenButton(world, "ContinueButton", "繼續", {0.25f, 0.7f, 0.5f, 0.08f},
                 [&world] { flow::GameManager::Instance(world).SelectKeeper(); });
}

void buildComingSoonScene(engine::World& world, const std::string& title) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.1f, 0.12f, 0.2f, 1};
    screenText(world, "Title", title, {0.05f, 0.2f, 0.9f, 0.08f}, 0.045f);
    screenText(world, "Hint", "此功能將於下一版提供", {0.05f, 0.35f, 0.9f, 0.1f});
    screenButton(world, "BackButton", "返回活動", {0.25f, 0.7f, 0.5f, 0.08f},
                 [&world] { flow::GameManager::Instance(world).SelectActivity(); });
}

}  // namespace kest::scenes
