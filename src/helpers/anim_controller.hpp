#pragma once
// An animation flag that follows a switch: the object's animation flag "color" copies the
// `done` flag of the BooleanSetup on the object named "Battle_Ctrl", every frame.
#include "engine/elements.hpp"

namespace kest::helpers {

// A switch that the scene's controls or animations set.
class BooleanSetup : public engine::BehaviourOf<BooleanSetup> {
public:
    bool done = false;
};

class AnimController : public engine::BehaviourOf<AnimController> {
public:
    engine::Ref<engine::Animator> anim;
    engine::Ref<BooleanSetup> Gam;

    void Start() override;
    void Update() override;
};

}  // namespace kest::helpers
