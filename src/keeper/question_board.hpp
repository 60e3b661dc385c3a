#pragma once
// One question on a board that flies in from the left, offers a list, two lists ("nested") or
// a text field, and hands the answer to the keeper (the object tagged "surveyManager"). An
// accepted answer sends it away to the right; past its end it is destroyed.
#include <optional>
#include <string>

#include "engine/elements.hpp"
#include "engine/scene_object.hpp"
#include "net/records.hpp"

namespace kest::keeper {

class QuestionBoard : public engine::BehaviourOf<QuestionBoard> {
public:
    float movementSpeed = 5;  // scene units per second; the fly-away goes twice as fast
    engine::Vec3 centerPos{0, 0, 0.6f};
    engine::Vec3 centerDirec;
    engine::Ref<engine::SceneObject> txtError;      // with a Text
    engine::Ref<engine::Text> txtQeustion;
    engine::Ref<engine::SceneObject> dropdown;      // with a Dropdown
    engine::Ref<engine::SceneObject> dropdown2;     // with a Dropdown
    engine::Ref<engine::SceneObject> inputField;    // with an InputField
    engine::Ref<engine::SceneObject> submitControl; // with a Button bound to SendAnswer
    std::optional<net::missionKeeperContent> kpr_content;

    void Awake() override;

    // ---- named messages
    void SetQuestion(net::missionKeeperContent q);
    void SetError(std::string error);
    void FlyIn();
    void FlyAway();

    // ---- control handlers
    void SendAnswer();
    void OnDropDownChanged();

    // Gone away (or going): it no longer answers.
    bool leaving() const { return leaving_; }

    const engine::MessageTable* messages() const override;
    void remap(const engine::CopyRemap& m) override;

private:
    engine::Task<> FlyInTask();
    engine::Task<> FlyAwayTask();
    engine::Dropdown* list(const engine::Ref<engine::SceneObject>& holder) const;
    bool leaving_ = false;
};

// The board a person answers now: the newest one on screen that is not flying away.
QuestionBoard* currentBoard(engine::World& world);

}  // namespace kest::keeper
