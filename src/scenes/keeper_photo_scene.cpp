/*
 * Lays out the photo screen from a background, texts and buttons, and wires them to a
 * KeeperFBPostHandler. The handler gets references to the message line, the CameraCapture and the
 * three buttons, while the take and pick buttons call back into the handler. The return button
 * goes to the GameManager and bypasses the handler.
 */
#include "scenes/keeper_photo_scene.hpp"

#include "flow/game_manager.hpp"
#include "keeper/keeper_fb_post_handler.hpp"
#include "platform/camera_plugin.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {

void buildKeeperPhotoScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.1f, 0.12f, 0.2f, 1};
    screenText(world, "Title", "拍照分享", {0.05f, 0.12f, 0.9f, 0.08f}, 0.045f);
    auto& message = screenText(world, "MsgText", "", {0.08f, 0.28f, 0.84f, 0.2f});

    auto& camera = world.create(platform::camera_plugin::reportObject).add<keeper::CameraCapture>();
    auto& handler = world.create("KeeperFBPostHandler").add<keeper::KeeperFBPostHandler>();
    handler.msgText = message.object().ref<engine::Text>();
    handler.CamCap = camera.object().ref<keeper::CameraCapture>();

    // The buttons keep this reference and resolve it at each press, so a press without a live
    // handler does nothing.
    auto self = handler.object().ref<keeper::KeeperFBPostHandler>();
    auto& take = screenButton(world, "btnTakePhoto", "拍照", {0.2f, 0.55f, 0.6f, 0.08f}, [self] {
        if (auto* h = self.get()) h->TakePhoto();
    });
    auto& pick = screenButton(world, "btnPickPhoto", "從相簿選擇", {0.2f, 0.66f, 0.6f, 0.08f}, [self] {
        if (auto* h = self.get()) h->PickPhoto();
    });
    auto& back = screenButton(world, "btnReturn", "返回活動", {0.3f, 0.82f, 0.4f, 0.07f},
                              [&world] { flow::GameManager::Instance(world).SelectActivity(); });
    handler.btnTakePhoto = take.object().self();
    handler.btnPickPhoto = pick.object().self();
    handler.btnReturn = back.object().self();
}

}  // namespace kest::scenes
