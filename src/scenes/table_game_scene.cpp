/*
 * Lays out the table game screen around a square as wide as the screen, and hands the texts and
 * the square to TableGameManager, which fills them. Positions under the square are worked out from
 * the screen's proportions when the scene is built. The role buttons only pass the choice on to
 * the manager, while the back button goes to the game manager directly.
 */
#include "scenes/table_game_scene.hpp"

#include "flow/game_manager.hpp"
#include "scenes/screen_layout.hpp"
#include "trigger/table_game_manager.hpp"

namespace kest::scenes {

void buildTableGameScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.1f, 0.12f, 0.2f, 1};
    // The manager places it over a screen-wide square each GUI pass.
    auto& view = world.create("GameView").add<engine::Image>();
    view.order = 5;
    view.enabled = false;

    // The square's height as a fraction of the screen's height: 1080 by 1920 gives 0.5625, so the
    // role text starts at 0.5825.
    const float below = float(world.settings().screenWidth) / float(world.settings().screenHeight);
    auto& role = screenText(world, "GameText", "", {0.05f, below + 0.02f, 0.9f, 0.1f}, 0.035f);
    auto& caption = screenText(world, "QRText", "", {0.05f, below + 0.12f, 0.9f, 0.05f}, 0.028f);

    auto& managerObject = world.create("TableGameManager");
    auto& manager = managerObject.add<trigger::TableGameManager>();
    manager.gameText = role.object().ref<engine::Text>();
    manager.qrText = caption.object().ref<engine::Text>();
    manager.view = view.object().ref<engine::Image>();

    auto ref = managerObject.ref<trigger::TableGameManager>();
    // The cap keeps the buttons above the back button at 0.91. At 768 by 1024, 0.75 + 0.19 would
    // be 0.94, so 0.82 is used and they end at 0.89.
    const engine::UiRect buttons{0.25f, std::min(below + 0.19f, 0.82f), 0.5f, 0.07f};
    screenButton(world, "NewGame", "開新遊戲（關主）", buttons, [ref] {
        if (auto* m = ref.get()) m->SelectNewGame();
    });
    screenButton(world, "JoinGame", "加入遊戲（玩家）", buttons, [ref] {
        if (auto* m = ref.get()) m->SelectJoinGame();
    });
    auto& back = screenButton(world, "BackButton", "返回", {0.04f, 0.91f, 0.22f, 0.06f},
                              [&world] { flow::GameManager::Instance(world).SelectMain(); });
    back.order = 30;  // above the square on short screens
}

}  // namespace kest::scenes
