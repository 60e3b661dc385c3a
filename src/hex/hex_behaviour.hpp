#pragma once
// One hexagonal tile of the board: it flies in to its resting place, stops when it touches
// another tile, sinks while pressed, opens what it stands for when tapped (by the navigation
// stage), shows a title, a description and a countdown line, and flies out and removes itself
// when sent away. A tile the scene placed itself (the back tile) starts at its place instead,
// waits off the board when sent away and flies back on "Return".
#include <string>

#include "engine/elements.hpp"
#include "engine/keyboard_focus.hpp"
#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "hex/local_time.hpp"
#include "net/records.hpp"

namespace kest::hex {

class HexBehaviour : public engine::BehaviourOf<HexBehaviour>, public engine::Pressable {
public:
    // What the flight reads every frame comes first, beside the behaviour's own fields.
    float movementSpeed = 4;  // scene units a second; flying away goes twice as fast
    engine::Vec3 centerDirec;  // unit vector from the resting place towards the start
    engine::Vec3 centerPos;    // resting place
    engine::Ref<engine::Text> topicText;
    engine::Ref<engine::Text> description;
    engine::Ref<engine::Text> countdown;
    engine::Ref<engine::SceneObject> countDown;    // the part holding the countdown line
    engine::Ref<engine::SceneObject> beginButton;  // carries an Image; shown when the mission begins
    engine::Ref<engine::SceneObject> lockMark;     // a padlock; shown on a mission tile that is locked
    int activityId = 0;
    int missionId = 0;  // negative: a back tile
    bool placedByScene = false;
    engine::TaskHandle moveTask;  // the approach, kept so that a contact can stop it
    engine::TaskHandle awayTask;
    engine::TaskHandle settlingTask;
    engine::TaskHandle openingTask;  // the board's countdown to the mission's start
    engine::Ref<engine::Body> rb;  // taken at the first contact
    engine::Vec3 startPos;
    engine::Color majorCol{0, 0, 0, 0};  // the last colour given by SetColor

    // ---- setters
    void SetCenterPos(engine::Vec3 pos) { centerPos = pos; }
    void SetMissionId(int mid);
    void SetActivityId(int aid) { activityId = aid; }
    void SetTopic(const std::string& topic);
    void SetTopicColor(engine::Color col);
    void SetDescription(const std::string& desc);
    void SetColor(engine::Color col);
    // "begin", "end" and "notjoin" are status words; any other text is shown as it is.
    void SetCountDown(const std::string& timeleft);
    // A mission's tile on the board says where the member stands with it: done (a check mark),
    // locked until the activity's first mission is done (a padlock), not open yet (the time
    // left, counting down) or past its end.
    void ShowStanding(const net::mission& msn);

    // ---- actions
    void FlyAway();
    void Return();  // a tile placed by the scene comes back to its place
    void Pressed();
    void Released();
    // The keyboard's press is a tap; the back tile is the board's way back.
    void Press() override { Tapped(); }
    bool GoesBack() const override { return missionId < 0; }

    // ---- hooks
    void Start() override;
    void OnContact(engine::SceneObject& other) override;
    void OnPointerOver() override;
    const engine::MessageTable* messages() const override;
    void remap(const engine::CopyRemap& m) override;

    // ---- frame tasks
    engine::Task<> MoveTowardsCenter(engine::Vec3 target);
    engine::Task<> MoveAway();
    engine::Task<> MovePressed();
    engine::Task<> MoveReleased();
    engine::Task<> UntilResultsSettled(std::string timeleft);
    engine::Task<> CountDownToOpening(LocalDateTime begin);

    static constexpr const char* kSettlingText = "結果確認中";
    static constexpr const char* kDoneText = "✓ 已完成";
    static constexpr const char* kOpensIn = " 後開始";  // after the time left

private:
    void Tapped();
    void StartTrigger();
};

}  // namespace kest::hex
