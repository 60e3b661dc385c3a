#pragma once
// The Facebook button: a release over it starts the sign-in of the scene's LoginHandler.
#include "engine/behaviour.hpp"
#include "engine/scene_object.hpp"

namespace kest::flow {

class FbLogoAction : public engine::BehaviourOf<FbLogoAction> {
public:
    engine::Ref<engine::SceneObject> loginHandler;  // the object carrying the LoginHandler

    void OnPointerUp() override;
};

}  // namespace kest::flow
