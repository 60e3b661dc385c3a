#pragma once
// Behaviours that scenes bind their controls to: quitting, the two buttons of an activity's
// own scene, and an empty marker.
#include "engine/behaviour.hpp"

namespace kest::helpers {

class ApplicationManager : public engine::BehaviourOf<ApplicationManager> {
public:
    void Quit();  // ends the client
};

class MiceController : public engine::BehaviourOf<MiceController> {
public:
    void Play();  // back into the current activity's mission board
    void Back();  // to the home board
};

// Carries no behaviour; scenes use it to mark a control.
class Button0 : public engine::BehaviourOf<Button0> {};

}  // namespace kest::helpers
