#pragma once
// The spinning logo: a press bobs it and opens or closes the user menu, a press also spins it
// up, and "SpeedUp" sends it spinning ever faster out of view after a sign-in. A slowing spin
// ends with the logo turning to face the viewer.
#include "engine/behaviour.hpp"
#include "engine/math.hpp"

namespace kest::flow {

class KestLogoHandler : public engine::BehaviourOf<KestLogoHandler> {
public:
    void OnPointerOver() override;
};

class KestLogoRotate : public engine::BehaviourOf<KestLogoRotate> {
public:
    engine::Vec3 RotateAmount;  // degrees per second about the logo's own x, y and z
    bool leave = false;

    void Update() override;
    void OnPointerDown() override;
    void SpeedUp();
    const engine::MessageTable* messages() const override;
};

}  // namespace kest::flow
