#pragma once
// The AR trigger screens "Trigger" ("ar") and "Trigger1" ("ar_video"): the camera preview, the
// trigger's hint and a frame to aim with. The target picture (the trigger content's `marker`:
// an address, or the name of a picture shipped under markers/) is learnt and each new camera
// frame is matched on the frame worker; the target's outline follows it while it is seen, and
// after a second of steady recognition the screen says "找到了！" and goes on: to the
// mission's keeper, or for "ar_video" first to the trigger content's clip, played full-screen
// with a skip control. Without a camera or a usable target, or after 30 s of looking, the
// continue control lets the attendee go on all the same (logged); so it does, with its own
// text, where the matching's libraries are missing; a clip that cannot be played says so and
// offers it too.
#include <memory>
#include <string>

#include "engine/elements.hpp"
#include "engine/task.hpp"
#include "platform/video_player.hpp"
#include "trigger/camera_scanner.hpp"
#include "trigger/target_finder.hpp"

namespace kest::trigger {

class ArTrigger : public engine::BehaviourOf<ArTrigger> {
public:
    // ---- set by the scene
    bool playsClip = false;                   // "ar_video": the clip comes before the keeper
    engine::Ref<engine::RawImage> preview;    // the camera, shown once a frame came
    engine::Ref<engine::Outline> targetOutline;
    engine::Ref<engine::Outline> aimFrame;
    engine::Ref<engine::Text> hint;
    engine::Ref<engine::Text> msgText;
    engine::Ref<engine::Button> continueButton;
    engine::Ref<engine::Button> skipButton;
    engine::Ref<engine::RawImage> clipView;

    enum class Phase { Looking, Found, Clip, ClipFailed, Left };
    Phase phase() const { return phase_; }

    void Start() override;
    void Update() override;
    void OnGUI() override;
    void OnDestroy() override;

    // The controls.
    void Continue();
    void Skip();
    void Back();

    // From the worker, on the frame loop.
    void Learnt(std::string error);
    void Matched(FrameMatch match);

private:
    engine::Task<> LoadTarget();
    engine::Task<> Patience();
    engine::Task<> AfterFound();
    // Shows the continue control with `message`; `reason` is what the log says when it is used.
    void OfferContinue(std::string message, std::string reason);
    void Found();
    void GoOn();
    void StartClip();
    void ClipFailed(const std::string& why);
    void Leave();
    void HideOutline();

    CameraScanner camera_;
    // Shared only so that the behaviour stays copyable (as templates are); made in a running
    // screen, never copied from one.
    std::shared_ptr<TargetFinder> finder_;
    bool finderReady_ = false;
    engine::PicturePtr offered_;   // the frame last handed to the worker
    std::shared_ptr<platform::VideoClip> clip_;
    engine::IoHold playing_;  // while the clip plays
    Phase phase_ = Phase::Looking;
    std::string continueReason_;
    double steadySince_ = -1;      // world time the target has been seen since, without a gap
    double lastSeen_ = -1;
};

}  // namespace kest::trigger
