#pragma once
// The result screen's controller. When the screen opens it decides whether this visit earns
// the mission's rewards, handles every reward in turn (token payout, medal, saved member
// record, link, text), ends the mission on the server and then shows the member's level
// change: fireworks, stars and sliding badges, or the progress towards the next level.
//
// Its operations live in two files: screen_change.cpp (the rewards, the requests and the
// controls) and level_progress.cpp (the member query and the level display).
#include <optional>
#include <string>

#include "engine/elements.hpp"
#include "engine/scene_object.hpp"
#include "net/records.hpp"
#include "platform/http.hpp"
#include "reward/point_amount.hpp"
#include "net/requests.hpp"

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
    // Says what became of this visit's writes when it is not plain success: a result unknown,
    // a refusal, a result that could not be recorded, or earlier results still unconfirmed.
    engine::Ref<engine::Text> sendStatus;
    // Says that the link could not be opened.
    engine::Ref<engine::Text> linkStatus;

    void Start() override;

    // ---- controls
    void GotoURL();
    void AbortMission();
    void BackToActivity();
    void ChangeToScene(std::string SceneName);

    // ---- frame tasks
    engine::Task<> WebMsnEnd(net::WriteId id);
    engine::Task<> WebSendReward(net::WriteId id, PointAmount amount);
    engine::Task<> WebSave(net::WriteId id);
    engine::Task<> WebMsnAbort(net::WriteId id);
    engine::Task<> Typing(std::string mystring);
    engine::Task<> WebQueryMemberInfo();
    engine::Task<> ShowStars(int count);
    engine::Task<> MoveIn(int level);
    engine::Task<> MoveOut(int level);

private:
    void handleReward(const net::missionReward& reward, bool rewarding);
    void startPayout(const std::string& point);
    // Records the write in the outbox, which sends it once its turn comes; nothing when it
    // cannot be recorded, which the screen then says.
    std::optional<net::WriteId> post(net::Endpoint endpoint, net::Form form);
    // The settled write's reply, logged as the requests of this screen always were.
    engine::Task<net::Reply> settledReply(net::WriteId id);
    void noteOutcome(net::Outcome outcome);
    void showSendStatus();
    // No level-up: the progress towards the next level.
    void showLevel(int level, int gold);
    engine::SceneObject* badge(int level) const;

    bool resultUnknown_ = false;
    bool resultRefused_ = false;
    bool notRecorded_ = false;
    bool earlierUnsettled_ = false;
};

}  // namespace kest::reward
