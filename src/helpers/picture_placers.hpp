#pragma once
// Start-up behaviours that put shipped pictures into the scene: the mission panel's background
// and a row of test copies of a template.
#include "engine/elements.hpp"
#include "engine/scene_object.hpp"

namespace kest::helpers {

// Puts the picture "Orlesk/background" on the image of the object named "MissionPanel".
class ImageImport : public engine::BehaviourOf<ImageImport> {
public:
    void Start() override;
};

// Places `numberOfObjects` copies of `Battle` under the object tagged "Canvas", each 316 × i
// along x and 380 × i along y from this object, showing the picture "Images/pic1".
class TemplateTest : public engine::BehaviourOf<TemplateTest> {
public:
    engine::Ref<engine::SceneObject> Battle;
    int numberOfObjects = 3;
    engine::PicturePtr newyear;

    void Start() override;
};

}  // namespace kest::helpers
