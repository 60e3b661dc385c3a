#pragma once
#include "engine/world.hpp"

namespace kest::scenes {

// "login": the spinning logo, the Facebook button, the message line, the privacy-policy
// control and the LoginHandler that ties them together.
void buildLoginScene(engine::World& world);

// The "UserMenu" object of the home scene: its "Open" flag shows the signed-in name and
// e-mail with the controls to close the menu and to sign out.
engine::SceneObject& buildUserMenu(engine::World& world);

}  // namespace kest::scenes
