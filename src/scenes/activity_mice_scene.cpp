/*
 * Builds the mice activity's scene: a camera, a background and title, an animated tree, a battle
 * object with its flag, and a controller with play and back buttons. The buttons do not navigate
 * themselves; they call the controller, whose two callbacks lead to the game manager.
 */
#include "scenes/activity_mice_scene.hpp"

#include "flow/game_manager.hpp"
#include "helpers/anim_controller.hpp"
#include "helpers/random_anim.hpp"
#include "helpers/scene_controls.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {

void buildActivityMiceScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.12f, 0.18f, 0.12f, 1};
    background(world, "Background", {0.25f, 0.4f, 0.25f, 1});
    screenText(world, "Title", "老鼠大作戰", {0.05f, 0.12f, 0.9f, 0.08f}, 0.05f);

    auto& tree = world.create("Tree");
    tree.add<engine::Animator>();
    tree.add<helpers::random_anim>().tree_anim = tree.ref<engine::Animator>();

    auto& control = world.create("Battle_Ctrl").add<helpers::BooleanSetup>();
    auto& battle = world.create("Battle");
    battle.add<engine::Animator>();
    battle.add<helpers::AnimController>();
    // The button holds a reference that is looked up at each tap, so a tap after the object is
    // gone does nothing. Each tap flips the flag.
    auto controlRef = control.object().ref<helpers::BooleanSetup>();
    screenButton(world, "BattleButton", "變色", {0.3f, 0.45f, 0.4f, 0.07f}, [controlRef] {
        if (auto* c = controlRef.get()) c->done = !c->done;
    });

    auto& controller = world.create("MiceController").add<helpers::MiceController>();
    // Both callbacks capture the world by reference, so it must outlive the controller.
    controller.play = [&world] { flow::GameManager::Instance(world).SelectActivity(); };
    controller.back = [&world] { flow::GameManager::Instance(world).SelectMain(); };
    auto mice = controller.object().ref<helpers::MiceController>();
    screenButton(world, "PlayButton", "開始任務", {0.25f, 0.65f, 0.5f, 0.08f}, [mice] {
        if (auto* m = mice.get()) m->Play();
    });
    screenButton(world, "BackButton", "返回", {0.25f, 0.77f, 0.5f, 0.08f}, [mice] {
        if (auto* m = mice.get()) m->Back();
    });
}

}  // namespace kest::scenes
