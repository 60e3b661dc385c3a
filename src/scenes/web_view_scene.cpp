/*
 * Builds the frame around a mission's web page and gives WebViewManager the header texts and a
 * message to fill in. The page itself is not created here; only its surroundings are. The back
 * button goes straight to the game manager.
 */
#include "scenes/web_view_scene.hpp"

#include "flow/game_manager.hpp"
#include "keeper/web_view_manager.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {

void buildWebViewScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.1f, 0.12f, 0.2f, 1};
    auto& manager = world.create("WebViewManager").add<keeper::WebViewManager>();
    // The header and the footer share the 12 % above and below the page.
    manager.activity = screenText(world, "ActivityName", "", {0.25f, 0.015f, 0.5f, 0.045f}, 0.032f)
                           .object().ref<engine::Text>();
    // The second header line ends at 0.105, inside the top 12 %.
    manager.mission = screenText(world, "MissionName", "", {0.25f, 0.06f, 0.5f, 0.045f}, 0.028f)
                          .object().ref<engine::Text>();
    auto& message = screenText(world, "PageMessage", "", {0.1f, 0.45f, 0.8f, 0.1f});
    // The whole object is inactive, so the manager has to activate the object to show the message;
    // setting its text is not enough.
    message.object().setActive(false);
    manager.pageMessage = message.object().ref<engine::Text>();
    screenButton(world, "BackButton", "返回", {0.35f, 0.9f, 0.3f, 0.07f},
                 [&world] { flow::GameManager::Instance(world).SelectActivity(); });
}

}  // namespace kest::scenes
