#pragma once
// The result screen's controller. When the screen opens it decides whether this visit earns
// the mission's rewards, handles every reward in turn (token payout, medal, saved member
// record, link, text), ends the mission on the server and then shows the member's level
// change: fireworks, stars and sliding badges, or the progress towards the next level.
//
// Its operations live in two files: screen_change.cpp (the rewards, the requests and the
// controls) and level_progress.cpp (the member query and the level display).
#include <string>

#include "engine/elements.hpp"
#include "engine/scene_object.hpp"
#include "net/records.hpp"
#include "platform/http.hpp"
#include "reward/point_amount.hpp"
#include "reward/reward_request.hpp"

namespace kest::reward {

class ScreenChange : public engine::BehaviourOf<ScreenChange> {
public:
    // ---- the scene's objects
    engine::Ref<engine::Text> Content;   // a text reward
    engine::Ref<engine::Text> SumPoint;  // progress and result of the token payout
    engine::Ref<engine::SceneObject> againButton;
    engine::Ref<engine::Text> moreInfo;  // label of the link control
    std::string urlAddress;              // the link reward's address; empty when none
    int orgLevel = 0;                    // member level when the screen opened
    engine::Ref<engine::SceneObject> level1, level2, level3, level4, level5;
    engine::Ref<engine::SceneObject> star1, star2, star3;
    engine::Ref<engine::SceneObject> firework, finalFirework;
    engine::Ref<engine::Text> levelText;
    // Says that a request is still being sent, or that one broke off with its result unknown.
    engine::Ref<engine::Text> sendStatus;

    void Start() override;

    // ---- controls
    void GotoURL();
    void AbortMission();
    void BackToActivity();
    void ChangeToScene(std::string SceneName);

    // ---- frame tasks
    engine::Task<> WebMsnEnd(RewardRequest request);
    engine::Task<> WebSendReward(int msnId, PointAmount amount, std::string address);
    engine::Task<> WebSave(RewardRequest request);
    engine::Task<> WebMsnAbort(RewardRequest request);
    engine::Task<> Typing(std::string mystring);
    engine::Task<> WebQueryMemberInfo();
    engine::Task<> ShowStars(int count);
    engine::Task<> MoveIn(int level);
    engine::Task<> MoveOut(int level);

private:
    void handleReward(const net::missionReward& reward, bool rewarding);
    void startPayout(const std::string& point);
    // Sends until the server has the request or it may have reached it: a request that surely
    // never arrived is sent again after a growing pause, one that broke off after sending is
    // not (a payout or a medal must never count twice) and is reported as unknown.
    engine::Task<platform::HttpResponse> Deliver(RewardRequest request);
    void showSendStatus();
    // No level-up: the progress towards the next level.
    void showLevel(int level, int gold);
    engine::SceneObject* badge(int level) const;

    RewardRequest endRequest_;
    int waitingToResend_ = 0;
    bool resultUnknown_ = false;
};

}  // namespace kest::reward
