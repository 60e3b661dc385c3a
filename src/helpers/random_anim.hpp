#pragma once
// A random timer: one wait of 10 to 19 whole seconds at a time, a new one on the frame after
// the previous one ends. The animation player is the scene's; the timer does not drive it.
#include "engine/elements.hpp"
#include "engine/task.hpp"

namespace kest::helpers {

class random_anim : public engine::BehaviourOf<random_anim> {
public:
    bool playAnim = false;
    engine::Ref<engine::Animator> tree_anim;

    void Start() override { playAnim = true; }
    void Update() override;
    engine::Task<> WaitAnim();
};

}  // namespace kest::helpers
