#pragma once
// The user menu of the home scene: shows the signed-in name and e-mail, closes the menu and
// signs out through the navigation controller.
#include "engine/behaviour.hpp"
#include "engine/scene_object.hpp"

namespace kest::flow {

class UserMenuHandler : public engine::BehaviourOf<UserMenuHandler> {
public:
    engine::Ref<engine::SceneObject> userName;   // carries a Text
    engine::Ref<engine::SceneObject> userEmail;  // carries a Text

    void Start() override;
    void QuitMenu();
    void LogoutFB();
};

}  // namespace kest::flow
