/*
 * Builds the code scanning screen: a full-screen camera picture, a title, the hint and a message
 * line, all driven by one TgrQRHandler. The handler receives references to the message and the
 * picture, and the back button calls the handler rather than the game manager. The hint is read
 * once, while the scene is built, so a later change of mission does not reach it.
 */
#include "scenes/trigger_qr_scene.hpp"

#include "flow/game_manager.hpp"
#include "scenes/screen_layout.hpp"
#include "trigger/tgr_qr_handler.hpp"

namespace kest::scenes {
namespace {

std::string triggerHint(engine::World& world) {
    auto* gm = flow::GameManager::Existing(world);
    // The tests run from left to right and stop at the first gap, so neither list is indexed while
    // empty. A missing manager, mission or trigger gives an empty hint.
    if (!gm || !gm->msnInfo || gm->msnInfo->trigger.empty() || gm->msnInfo->trigger[0].and_triggers.empty()) return {};
    return gm->msnInfo->trigger[0].and_triggers[0].tgr_hint;
}

}  // namespace

void buildTriggerQrScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.02f, 0.02f, 0.03f, 1};
    auto& preview = world.create("Background").add<engine::RawImage>();
    preview.rect = {0, 0, 1, 1};
    preview.color = {1, 1, 1, 1};
    preview.order = 0;
    preview.enabled = false;  // until the first frame

    screenText(world, "Title", "掃描 QR Code", {0.05f, 0.11f, 0.9f, 0.06f}, 0.04f);
    screenText(world, "Hint", triggerHint(world), {0.05f, 0.17f, 0.9f, 0.05f}, 0.03f);
    auto& message = screenText(world, "MsgText", "", {0.05f, 0.75f, 0.9f, 0.12f}, 0.04f);
    // Hidden while there is nothing to say; the handler holds the reference through which it can
    // be shown.
    message.enabled = false;

    auto& handlerObject = world.create("TgrQRHandler");
    auto& handler = handlerObject.add<trigger::TgrQRHandler>();
    handler.msgText = message.object().ref<engine::Text>();
    handler.background = preview.object().ref<engine::RawImage>();

    auto ref = handlerObject.ref<trigger::TgrQRHandler>();
    screenButton(world, "BackButton", "返回", {0.04f, 0.04f, 0.22f, 0.06f}, [ref] {
        if (auto* h = ref.get()) h->Back();
    });
}

}  // namespace kest::scenes
