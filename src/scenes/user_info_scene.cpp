/*
 * Builds the member screen and fills in the references of one UserInfoHandler, which is created
 * first so that each element can be assigned to it as it is made. Badges and the notice are built
 * complete and then switched off as whole objects. The texts start empty or with a placeholder,
 * and the buttons reach the handler through a checked reference.
 */
#include "scenes/user_info_scene.hpp"

#include "helpers/picture_resource.hpp"
#include "reward/user_info_handler.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {
namespace {

// All five badges and their labels share this place, so two active at once would cover each other.
constexpr engine::UiRect kBadgeRect{0.3f, 0.13f, 0.4f, 0.22f};

engine::Ref<engine::SceneObject> badge(engine::World& world, int level) {
    auto& image = world.create("level" + std::to_string(level)).add<engine::Image>();
    image.rect = kBadgeRect;
    image.picture = helpers::loadPictureResource(world, ("pictures/reward_badge" + std::to_string(level)).c_str());
    // The label is a child of the badge's object, so switching the badge on or off takes the label
    // along.
    auto& label = screenText(world, "label", "Lv." + std::to_string(level), kBadgeRect, 0.04f, &image.object());
    label.color = {0.2f, 0.12f, 0.05f, 1};
    // One above the picture, as both fill the same rectangle.
    label.order = image.order + 1;
    image.object().setActive(false);
    return image.object().self();
}

}  // namespace

void buildUserInfoScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.08f, 0.12f, 0.22f, 1};
    auto& handler = world.create("UserInfoHandler").add<reward::UserInfoHandler>();
    // The button callbacks capture this checked reference instead of the handler's address, so a
    // press after the handler is gone is ignored.
    auto controller = handler.object().ref<reward::UserInfoHandler>();

    handler.activity = screenText(world, "activity", "", {0.05f, 0.03f, 0.9f, 0.07f}, 0.045f).object().ref<engine::Text>();
    handler.level1 = badge(world, 1);
    handler.level2 = badge(world, 2);
    handler.level3 = badge(world, 3);
    handler.level4 = badge(world, 4);
    handler.level5 = badge(world, 5);
    handler.firework = fireworks(world, "firework", {-0.7f, 0.3f, 0.9f}, {1, 0.8f, 0.3f, 1});
    handler.finalFirework = fireworks(world, "finalFirework", {0.7f, 0.3f, 1.3f}, {1, 0.4f, 0.7f, 1});

    handler.userInfo = screenText(world, "userInfo", "會員資料讀取中...", {0.08f, 0.37f, 0.84f, 0.27f}, 0.034f)
                           .object().ref<engine::Text>();
    auto& address = screenText(world, "userAddress", "錢包地址\n", {0.04f, 0.65f, 0.92f, 0.08f}, 0.026f);
    address.color = {0.75f, 0.85f, 1, 1};
    handler.userAddress = address.object().ref<engine::Text>();
    auto& copy = world.create("addressCopy").add<engine::InputField>();
    // Fits between the address text, which ends at 0.73, and the points, which start at 0.78.
    copy.rect = {0.04f, 0.735f, 0.92f, 0.04f};
    copy.monospace = true;
    handler.addressCopy = copy.object().ref<engine::InputField>();
    auto& points = screenText(world, "gotPoint", "", {0.05f, 0.78f, 0.9f, 0.06f}, 0.04f);
    points.color = {1, 0.85f, 0.35f, 1};
    handler.gotPoint = points.object().ref<engine::Text>();

    // Over the member's texts, so that it is read before it is dismissed; hidden when empty.
    auto& notice = world.create("unknownWrites").add<engine::Image>();
    notice.rect = {0.05f, 0.4f, 0.9f, 0.22f};
    notice.color = {0.35f, 0.1f, 0.08f, 1};
    // The notice uses orders 30 to 32: the panel, then its text, then its button, so that none is
    // hidden by the panel.
    notice.order = 30;
    auto& noticeText = screenText(world, "unknownWritesText", "", {0.08f, 0.41f, 0.84f, 0.13f}, 0.028f, &notice.object());
    noticeText.color = {1, 0.85f, 0.7f, 1};
    noticeText.order = 31;
    handler.unknownWritesText = noticeText.object().ref<engine::Text>();
    screenButton(world, "dismissUnknown", "我知道了", {0.3f, 0.55f, 0.4f, 0.055f}, [controller] {
        if (auto* c = controller.get()) c->DismissUnknown();
    }, &notice.object()).order = 32;
    // Switched off after its children are attached; text and button show and hide with this one
    // object.
    notice.object().setActive(false);
    handler.unknownWrites = notice.object().self();

    screenButton(world, "Redeem", "兌換獎品", {0.06f, 0.88f, 0.4f, 0.07f}, [controller] {
        if (auto* c = controller.get()) c->Redeem();
    });
    screenButton(world, "BackToActivity", "返回活動", {0.54f, 0.88f, 0.4f, 0.07f}, [controller] {
        if (auto* c = controller.get()) c->BackToActivity();
    });
}

}  // namespace kest::scenes
