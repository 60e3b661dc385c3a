/*
 * Switches on the decoration that matches the member's level and leaves the others as they are.
 */
#include "hex/level_panels.hpp"

#include "flow/game_manager.hpp"

namespace kest::hex {

void LevelPanels::showLevelPanel(engine::World& world) const {
    auto& gm = flow::GameManager::Instance(world);
    if (!gm.svrMbrInfo) return;  // the member record has not arrived
    const engine::Ref<engine::SceneObject>* panels[] = {&Panel0, &Panel1, &Panel2, &Panel3, &Panel4, &Panel5};
    const int level = gm.svrMbrInfo->data.level.level;
    // Checked before the level is used as an index into the six entries.
    if (level < 0 || level > 5) return;
    if (auto* panel = panels[level]->get()) panel->setActive(true);
}

}  // namespace kest::hex
