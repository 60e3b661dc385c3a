#pragma once
// The mission panel's controller: shows the selected mission on its big tile, counts down to
// the mission's start (then the stage becomes Mission and the tile offers its begin button),
// shows a decoration by the member's level and cross-fades to the mission's picture.
#include "engine/elements.hpp"
#include "engine/scene_object.hpp"
#include "hex/level_panels.hpp"
#include "hex/local_time.hpp"

namespace kest::hex {

class MissionManager : public engine::BehaviourOf<MissionManager>, public LevelPanels {
public:
    engine::Ref<engine::SceneObject> missionHex;  // carries a HexBehaviour
    engine::Ref<engine::Image> bgImage;
    engine::PicturePtr newBg;
    float fadeTime = 0.3f;
    float timeHour = 0, timeMin = 0, timeSec = 0;  // the last countdown values shown
    LocalDateTime beginTime = earliestDateTime();
    LocalDateTime endTime = earliestDateTime();
    LocalDateTime nowTime;

    void Start() override;
    void BackToActivity();

    // ---- frame tasks
    engine::Task<> Countdown();
    engine::Task<> ChangeBackground();  // cross-fades to the mission's picture

private:
    void tellTile(const char* message, const engine::Arg& arg);
};

}  // namespace kest::hex
