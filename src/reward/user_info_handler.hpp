#pragma once
// The member screen: the member's name, group, level and counters in the current activity,
// the level badge, the wallet address of the member record just fetched and its balance, the
// writes whose outcome is unknown (until the user dismisses them), and the ways on to the
// redeem screen or back to the activity.
#include <string>
#include <vector>

#include "engine/elements.hpp"
#include "engine/scene_object.hpp"
#include "engine/task.hpp"
#include "net/requests.hpp"
#include "platform/outbox.hpp"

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
    // The notice of writes whose outcome is unknown, hidden when there are none, and its text.
    engine::Ref<engine::SceneObject> unknownWrites;
    engine::Ref<engine::Text> unknownWritesText;
    bool mbrInfoReady = false;

    void Start() override;
    // Follows the outbox: a write may turn unknown while the screen is open.
    void Update() override;

    // ---- controls
    void Redeem();
    void BackToActivity();
    // The user has read the notice: the writes it lists are forgotten.
    void DismissUnknown();

    // ---- frame tasks
    engine::Task<> WebQueryMemberInfo(int actId);
    engine::Task<> UpdateUserInfoAddress();

private:
    void showLevel(int level);
    void showUnknownWrites();
    std::vector<net::WriteId> shownUnknown_;  // the writes the notice lists
};

// The notice of writes whose outcome is unknown, in the user's words; empty for none.
std::string unknownWritesNotice(const std::vector<platform::OutboxEntry>& unknown);

}  // namespace kest::reward
