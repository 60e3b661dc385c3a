/*
 * Builds the result screen with its badges, stars and fireworks hidden and its result texts blank,
 * ready for ScreenChange to fill and reveal. The controller is created first, and the references
 * it needs are stored in its fields as the parts are built. Badges and stars are world-space
 * pictures on the board, while texts and buttons are laid out in window fractions; the buttons
 * call back into the controller.
 */
#include "scenes/reward_scene.hpp"

#include "helpers/picture_resource.hpp"
#include "reward/screen_change.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {
namespace {

using engine::Color;
using engine::Vec3;

// The badges and stars stand on the board plane, where the window's camera looks: a badge
// in the middle, the stars in a row behind it.
const Vec3 kBadgePlace{0, 0, 0.1f};
const Vec3 kStarPlaces[3] = {{-0.75f, 0, 1.1f}, {0, 0, 1.25f}, {0.75f, 0, 1.1f}};

// For a world element the rect gives the aspect, here 1 to 1, and worldSize the height, so the
// picture is a square of `size` units.
engine::Image& worldPicture(engine::World& world, engine::SceneObject& object, const char* picture, float size) {
    auto& image = object.add<engine::Image>();
    image.space = engine::Space::World;
    image.worldSize = size;
    image.rect = {0, 0, 1, 1};
    image.picture = helpers::loadPictureResource(world, picture);
    return image;
}

// The number picks the object's name, picture and label: level 3 becomes "level3" with
// "pictures/reward_badge3" and "Lv.3".
engine::Ref<engine::SceneObject> levelBadge(engine::World& world, int level) {
    auto& badge = world.create("level" + std::to_string(level));
    badge.localPosition = kBadgePlace;
    worldPicture(world, badge, ("pictures/reward_badge" + std::to_string(level)).c_str(), 1.1f);
    auto& label = world.create("label", &badge).add<engine::Text>();
    label.space = engine::Space::World;
    label.worldSize = 1.1f;
    label.fontSize = 0.3f;
    label.text = "Lv." + std::to_string(level);
    label.color = {0.2f, 0.12f, 0.05f, 1};
    badge.setActive(false);
    return badge.self();
}

engine::Ref<engine::SceneObject> star(engine::World& world, int n) {
    auto& star = world.create("star" + std::to_string(n));
    // n must be 1 to 3; anything else would index outside kStarPlaces.
    star.localPosition = kStarPlaces[n - 1];
    worldPicture(world, star, "pictures/reward_star", 0.55f);
    star.setActive(false);
    return star.self();
}

}  // namespace

void buildRewardScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.12f, 0.08f, 0.2f, 1};
    auto& screen = world.create("ScreenChange").add<reward::ScreenChange>();
    // The buttons hold this reference and test it on each press, so a press without a live
    // controller does nothing.
    auto controller = screen.object().ref<reward::ScreenChange>();

    screenText(world, "Title", "任務結果", {0.05f, 0.04f, 0.9f, 0.07f}, 0.05f);
    screen.Content = screenText(world, "Content", "", {0.05f, 0.12f, 0.9f, 0.09f}, 0.034f).object().ref<engine::Text>();
    auto& sumPoint = screenText(world, "SumPoint", "", {0.05f, 0.21f, 0.9f, 0.05f}, 0.034f);
    sumPoint.color = {1, 0.85f, 0.35f, 1};
    screen.SumPoint = sumPoint.object().ref<engine::Text>();
    outboxNotice(world, {0.05f, 0.26f, 0.9f, 0.04f});

    for (int level = 1; level <= 5; ++level) {
        // Pointers to the controller's five fields let the loop fill them by number: level 1 goes
        // through badges[0] into level1.
        engine::Ref<engine::SceneObject>* badges[] = {&screen.level1, &screen.level2, &screen.level3, &screen.level4, &screen.level5};
        *badges[level - 1] = levelBadge(world, level);
    }
    screen.star1 = star(world, 1);
    screen.star2 = star(world, 2);
    screen.star3 = star(world, 3);
    screen.firework = fireworks(world, "firework", {-0.7f, 0.3f, 0.9f}, {1, 0.8f, 0.3f, 1});
    screen.finalFirework = fireworks(world, "finalFirework", {0.7f, 0.3f, 1.3f}, {1, 0.4f, 0.7f, 1});

    // From here down the rows touch without overlapping: 0.68 + 0.06 = 0.74, then 0.80, 0.85 and
    // 0.88, where the bottom buttons start. A taller row has to push down the ones below it.
    screen.levelText = screenText(world, "levelText", "", {0.05f, 0.68f, 0.9f, 0.06f}, 0.036f).object().ref<engine::Text>();
    auto& status = screenText(world, "SendStatus", "", {0.05f, 0.74f, 0.9f, 0.06f}, 0.026f);
    status.color = {1, 0.6f, 0.4f, 1};
    screen.sendStatus = status.object().ref<engine::Text>();

    // The link control is bare until a link reward puts its label in.
    auto& link = screenButton(world, "GotoURL", "", {0.3f, 0.8f, 0.4f, 0.05f}, [controller] {
        if (auto* c = controller.get()) c->GotoURL();
    });
    link.color = {0, 0, 0, 0};
    auto& moreInfo = screenText(world, "moreInfo", "", link.rect, 0.032f, &link.object());
    moreInfo.color = {0.45f, 0.75f, 1, 1};
    // The label shares the link's rect, and its order goes from screenText's 10 to 21 because the
    // button sits at 20 and would otherwise lie above it.
    moreInfo.order = link.order + 1;
    screen.moreInfo = moreInfo.object().ref<engine::Text>();
    auto& linkStatus = screenText(world, "LinkStatus", "", {0.05f, 0.85f, 0.9f, 0.03f}, 0.024f);
    linkStatus.color = status.color;
    screen.linkStatus = linkStatus.object().ref<engine::Text>();

    screen.againButton = screenButton(world, "againButton", "再玩一次", {0.06f, 0.88f, 0.36f, 0.07f}, [controller] {
                             if (auto* c = controller.get()) c->AbortMission();
                         }).object().self();
    screenButton(world, "BackToActivity", "返回活動", {0.58f, 0.88f, 0.36f, 0.07f}, [controller] {
        if (auto* c = controller.get()) c->BackToActivity();
    });
}

}  // namespace kest::scenes
