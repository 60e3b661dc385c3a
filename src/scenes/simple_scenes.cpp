#include "scenes/simple_scenes.hpp"

#include "flow/game_manager.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {
namespace {

void buildMessageScene(engine::World& world, const std::string& title, const std::string& hint, const std::string& label,
                       std::function<void()> onClick) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.1f, 0.12f, 0.2f, 1};
    screenText(world, "Title", title, {0.05f, 0.2f, 0.9f, 0.08f}, 0.045f);
    screenText(world, "Hint", hint, {0.05f, 0.35f, 0.9f, 0.1f});
    screenButton(world, "ContinueButton", label, {0.25f, 0.7f, 0.5f, 0.08f}, std::move(onClick));
}

}  // namespace

void buildTriggerScene(engine::World& world, const std::string& title) {
    buildMessageScene(world, title, "請對準任務標的，完成後按「繼續」", "繼續",
                      [&world] { flow::GameManager::Instance(world).SelectKeeper(); });
}

}  // namespace kest::scenes
