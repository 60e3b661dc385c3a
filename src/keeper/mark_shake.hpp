#pragma once
// The wrong-answer mark: when the object's Animator plays "MarkNo", the cross (`mark`) shows
// and shakes sideways for `duration` seconds, then hides; a new play restarts it.
#include "engine/elements.hpp"

namespace kest::keeper {

class MarkShake : public engine::BehaviourOf<MarkShake> {
public:
    engine::Ref<engine::Element> mark;  // a screen element; its rectangle is moved
    float duration = 0.6f;
    float amplitude = 0.03f;  // fraction of the window width
    float shakesPerSecond = 12;

    void Start() override;
    void Update() override;
    bool shaking() const { return left_ > 0; }

private:
    int seenPlays_ = 0;
    float left_ = 0;
    float restX_ = 0;
};

}  // namespace kest::keeper
