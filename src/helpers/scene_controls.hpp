#pragma once
// Behaviours that scenes bind their controls to: quitting, the two buttons of an activity's
// own scene, and an empty marker.
#include <functional>

#include "engine/behaviour.hpp"

namespace kest::helpers {

class ApplicationManager : public engine::BehaviourOf<ApplicationManager> {
public:
    void Quit();  // ends the client
};

// The scene builder binds where its buttons lead, so that these behaviours need no flow.
class MiceController : public engine::BehaviourOf<MiceController> {
public:
    std::function<void()> play;  // back into the current activity's mission board
    std::function<void()> back;  // to the home board
    void Play();
    void Back();
};

// Carries no behaviour; scenes use it to mark a control.
class Button0 : public engine::BehaviourOf<Button0> {};

}  // namespace kest::helpers
