/*
 * Start looks up the animator and the switch once, and Update copies the switch's flag while both
 * exist.
 */
#include "helpers/anim_controller.hpp"

#include "engine/log.hpp"
#include "engine/world.hpp"

namespace kest::helpers {

void AnimController::Start() {
    anim = object().ref<engine::Animator>();
    if (auto* a = anim.get()) a->setBool("color", false);
    else logError("AnimController: " + object().name + " has no animation");
    // Looked up only here: a control object created after this start is not picked up.
    engine::SceneObject* control = world().find("Battle_Ctrl");
    Gam = control ? control->ref<BooleanSetup>() : engine::Ref<BooleanSetup>{};
    if (!Gam) logError("AnimController: no Battle_Ctrl with a BooleanSetup in this scene");
}

void AnimController::Update() {
    if (auto* a = anim.get())
        if (auto* g = Gam.get()) a->setBool("color", g->done);
}

}  // namespace kest::helpers
