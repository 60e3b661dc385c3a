/*
 * Stacks a preview picture, texts and two buttons, and connects them to a RedeemHandler both ways:
 * the handler holds references to the message, preview and confirm button, and the buttons call
 * its ConfirmRedeem and Back. The preview and the confirm button start out of sight.
 */
#include "scenes/redeem_scene.hpp"

#include "reward/redeem_handler.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {

void buildRedeemScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.02f, 0.02f, 0.03f, 1};
    auto& preview = world.create("Background").add<engine::RawImage>();
    preview.rect = {0, 0, 1, 1};
    preview.order = 0;
    preview.enabled = false;  // until the first frame

    screenText(world, "Title", "兌換獎品", {0.05f, 0.11f, 0.9f, 0.06f}, 0.04f);
    auto& message = screenText(world, "msgText", "請掃描商店的兌換 QR Code", {0.05f, 0.62f, 0.9f, 0.16f}, 0.036f);
    // Down from screenText's 10, yet still above the preview at 0 and below the buttons at 20.
    message.order = 2;

    auto& handler = world.create("RedeemHandler").add<reward::RedeemHandler>();
    handler.msgText = message.object().ref<engine::Text>();
    handler.background = preview.object().ref<engine::RawImage>();
    auto controller = handler.object().ref<reward::RedeemHandler>();

    auto& confirm = screenButton(world, "confirmBtn", "確認兌換", {0.25f, 0.8f, 0.5f, 0.07f}, [controller] {
        if (auto* c = controller.get()) c->ConfirmRedeem();
    });
    confirm.object().setActive(false);
    handler.confirmBtn = confirm.object().self();
    screenButton(world, "Back", "返回", {0.04f, 0.04f, 0.22f, 0.06f}, [controller] {
        if (auto* c = controller.get()) c->Back();
    });
}

}  // namespace kest::scenes
