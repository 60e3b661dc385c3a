/*
 * Binds scene names to the functions that build them, all in one place. A scene is asked for by
 * its string, as the user menu does with loadScene("TableGame"), so a name changed here has to
 * change at its callers too.
 */
#include "scenes/scenes.hpp"

#include "scenes/activity_mice_scene.hpp"
#include "scenes/hex_main_scene.hpp"
#include "scenes/keeper_photo_scene.hpp"
#include "scenes/keeper_scenes.hpp"
#include "scenes/light_scene.hpp"
#include "scenes/login_scene.hpp"
#include "scenes/mission_scene.hpp"
#include "scenes/redeem_scene.hpp"
#include "scenes/reward_scene.hpp"
#include "scenes/simple_scenes.hpp"
#include "scenes/table_game_scene.hpp"
#include "scenes/trigger_qr_scene.hpp"
#include "scenes/user_info_scene.hpp"
#include "scenes/web_view_scene.hpp"

namespace kest::scenes {

void registerScenes(engine::World& world) {
    world.registerScene("hexMain", buildHexMainScene);
    world.registerScene("login", buildLoginScene);
    world.registerScene("Mission", buildMissionScene);
    world.registerScene("Reward", buildRewardScene);
    world.registerScene("UserInfo", buildUserInfoScene);
    world.registerScene("Redeem", buildRedeemScene);
    world.registerScene("ActivityMice", buildActivityMiceScene);
    world.registerScene("keeper_question", buildQuestionScene);
    world.registerScene("keeper_survey", buildSurveyScene);
    world.registerScene("keeper_mqtt", buildLightScene);
    world.registerScene("keeper_photo", buildKeeperPhotoScene);
    world.registerScene("WebView", buildWebViewScene);
    // buildTriggerScene takes options besides the world, so a lambda fixes them and leaves a
    // function of the world alone, like the other builders. Trigger1 differs in its title and in
    // playsClip.
    world.registerScene("Trigger", [](engine::World& w) { buildTriggerScene(w, {.title = "AR 觸發"}); });
    world.registerScene("Trigger1",
                        [](engine::World& w) { buildTriggerScene(w, {.title = "AR 影片觸發", .playsClip = true}); });
    // Both names lead to the same builder, which is handed no argument to tell them apart.
    world.registerScene("trigger_qr_api", buildTriggerQrScene);
    world.registerScene("trigger_qr_match", buildTriggerQrScene);
    world.registerScene("TableGame", buildTableGameScene);
}

}  // namespace kest::scenes
