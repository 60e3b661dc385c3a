#pragma once
// The member screen: the member's name, group, level and counters in the current activity,
// the level badge, the wallet address of the member record just fetched and its balance, and
// the ways on to the redeem screen or back to the activity.
#include <string>

#include "engine/elements.hpp"
#include "engine/scene_object.hpp"
#include "engine/task.hpp"

namespace kest::reward {

class UserInfoHandler : public engine::BehaviourOf<UserInfoHandler> {
public:
    // ---- the scene's objects
    engine::Ref<engine::Text> activity;
    engine::Ref<engine::Text> userInfo;
    engine::Ref<engine::Text> gotPoint;
    engine::Ref<engine::Text> userAddress;
    // The bare address in a field the user can select and copy from; may be unset.
    engine::Ref<engine::InputField> addressCopy;
    engine::Ref<engine::SceneObject> level1, level2, level3, level4, level5;
    engine::Ref<engine::SceneObject> firework, finalFirework;
    bool mbrInfoReady = false;

    void Start() override;

    // ---- controls
    void Redeem();
    void BackToActivity();

    // ---- frame tasks
    engine::Task<> WebQueryMemberInfo(int actId);
    engine::Task<> UpdateUserInfoAddress();

private:
    void showLevel(int level);
};

}  // namespace kest::reward
