#pragma once
// The decorations for member levels 0 to 5 that a mission's scenes carry; the member's own
// level's one is shown.
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"

namespace kest::hex {

struct LevelPanels {
    engine::Ref<engine::SceneObject> Panel0, Panel1, Panel2, Panel3, Panel4, Panel5;

    // Shows the panel of the member's level; nothing before the member record has arrived or
    // for a level outside 0 to 5.
    void showLevelPanel(engine::World& world) const;
};

}  // namespace kest::hex
