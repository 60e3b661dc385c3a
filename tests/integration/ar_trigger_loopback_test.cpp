// The AR trigger screens over loopback: the demo server hands out the missions, their target
// pictures and the stall clip; the picture camera shows a view of the target, a frame without
// it, or nothing at all; OpenCV matches and GStreamer plays as in the client.
#include <gtest/gtest.h>

#include <iostream>

#include "backends/camera/picture_camera.hpp"
#include "backends/camera/thread_frame_worker.hpp"
#include "backends/gstreamer/gst_video_player.hpp"
#include "backends/opencv/orb_matching.hpp"
#include "backends/picture/background_decoder.hpp"
#include "loopback_world.hpp"
#include "support/closed_port.hpp"
#include "support/log_capture.hpp"
#include "trigger/ar_trigger.hpp"

namespace kest::testing {
namespace {

// Takes the real client through the AR trigger screens with a picture in place of a live camera
// view. start() signs in and starts the client on the fixture's backends, openTrigger() goes from
// activity to mission to trigger scene, and the tests then run frames until a named element, text,
// log line or scene appears. The stage mission has to end in the keeper_mqtt scene, the stall
// mission in keeper_question after its clip. The client gets plain addresses of the backends, so
// it has to be stopped before one of them is replaced.
const std::string kViews = KEST_SOURCE_DIR "/tools/demo/ar/";
constexpr int kStageMission = 15, kStageActivity = 4;  // "ar", the stage backdrop
constexpr int kStallMission = 10, kStallActivity = 2;  // "ar_video", the stall sign and its clip

class ArTriggerLoopback : public SignedInLoopback {
protected:
    backends::BackgroundPictureDecoder decoder;
    backends::OrbMatching matching;
    backends::ThreadFrameWorker matchingWorker;
    backends::GstVideoPlayer player;
    // Made anew by each start(), because the picture is fixed when the camera is built.
    std::unique_ptr<backends::PictureCamera> camera;
    LogCapture log;

    // The client with the camera showing `picture` (a path that holds none: no camera).
    void start(const std::string& picture) {
        // A failed ASSERT returns only from this helper, not from the test, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(signIn("10020"));
        camera = std::make_unique<backends::PictureCamera>(backends::PictureCamera::Options{.source = picture});
        startClient({.camera = camera.get(), .pictureDecoder = &decoder, .imageMatching = &matching,
                     .videoPlayer = &player, .frameWorker = &matchingWorker});
    }
    // Into the mission's trigger screen; `edit` may change the trigger's content first.
    void openTrigger(int activity, int mission, const std::function<void(net::triggerContent&)>& edit = {}) {
        // Waits for both the first mission's id and the member's data before a mission is
        // selected.
        ASSERT_TRUE(openActivity(activity, [&] { return gameManager().firstMsnId != 0 && gameManager().svrMbrInfo; }));
        auto& gm = gameManager();
        gm.SelectMission(mission);
        // The scene name alone does not show whose data is loaded, so the mission id is compared
        // as well.
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission" && gm.msnInfo && gm.msnInfo->msn_id == mission; }));
        // The edit has to fall between the arrival of msnInfo and the select call below, so that
        // the trigger screen opens with the changed content. at() throws if the mission has no
        // trigger.
        if (edit) edit(gm.msnInfo->trigger.at(0).and_triggers.at(0).tgr_content);
        // The stall mission opens the scene "Trigger1" and the stage mission "Trigger", each
        // through its own select call.
        if (mission == kStallMission) gm.SelectTrigger1();
        else gm.SelectTrigger();
        ASSERT_TRUE(runUntil([&] { return world->sceneName() == (mission == kStallMission ? "Trigger1" : "Trigger"); }));
    }
    // Null while the scene has no such object, so a caller polling across a scene change must test
    // the pointer first.
    trigger::ArTrigger* screen() {
        auto* o = world->find("ArTrigger");
        return o ? o->get<trigger::ArTrigger>() : nullptr;
    }
    // False for a disabled element and also for a missing object, so EXPECT_FALSE(shown(...)) does
    // not prove that the object exists.
    bool shown(const char* name) {
        auto* o = world->find(name);
        auto* e = o ? o->get<engine::Element>() : nullptr;
        return e && e->enabled;
    }
    void TearDown() override {
        // The captured log is printed only for a failed test, and before the base class tears
        // down.
        if (HasFailure()) std::cerr << log.all();
        SignedInLoopback::TearDown();
    }
    // Scene and flow state must both have arrived; either one alone does not count.
    bool inKeeper(const char* scene) { return world->sceneName() == scene && gameManager().state == flow::KestState::Keeper; }
};

TEST_F(ArTriggerLoopback, TheStageInViewIsOutlinedFoundAndOpensTheKeeper) {
    ASSERT_NO_FATAL_FAILURE(start(kViews + "stage-view.jpg"));
    ASSERT_NO_FATAL_FAILURE(openTrigger(kStageActivity, kStageMission));
    EXPECT_EQ(text("Hint"), "對準舞台");
    EXPECT_TRUE(shown("AimFrame"));
    // The waits follow the order on screen: outline, found message, keeper. Nothing is tapped
    // between them, so the screen has to move on by itself.
    ASSERT_TRUE(runUntil([&] { return shown("TargetOutline"); }));
    ASSERT_TRUE(runUntil([&] { return text("MsgText") == "找到了！"; }));
    EXPECT_FALSE(shown("ContinueButton"));
    ASSERT_TRUE(runUntil([&] { return inKeeper("keeper_mqtt"); }));
    EXPECT_TRUE(log.has("AR: target found"));
}

TEST_F(ArTriggerLoopback, WithoutTheTargetInViewTheContinueControlComesAfterThirtySeconds) {
    ASSERT_NO_FATAL_FAILURE(start(kViews + "no-target.jpg"));
    ASSERT_NO_FATAL_FAILURE(openTrigger(kStageActivity, kStageMission));
    ASSERT_TRUE(runUntil([&] { return log.has("AR: looking for the target"); }));
    // Taken once the log line has been noticed, which can be slightly after the search began. The
    // measured span may thus fall short of 30 s, and the check asks for 29.
    const double opened = world->time();
    ASSERT_TRUE(runUntil([&] { return shown("ContinueButton"); }, 60));
    EXPECT_GE(world->time() - opened, 29.0);
    EXPECT_EQ(text("MsgText"), "還找不到嗎？可以按「繼續」");
    EXPECT_FALSE(shown("TargetOutline"));
    EXPECT_FALSE(log.has("AR: target found"));
    tap("ContinueButton");
    ASSERT_TRUE(runUntil([&] { return inKeeper("keeper_mqtt"); }));
    EXPECT_TRUE(log.has("AR: going on without the target (not found in time)"));
}

TEST_F(ArTriggerLoopback, WithoutACameraOrATargetPictureTheContinueControlComesAtOnce) {
    struct Case {
        const char* name;
        std::string camera;
        std::function<void(net::triggerContent&)> edit;
        const char* message;
    };
    // Nothing listens on this port, so fetching the picture fails at the connection and not with
    // an HTTP error.
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/pictures/ar_stage.png";
    // The first case has no picture for the camera and leaves the trigger alone, since openTrigger
    // skips an empty edit. The other two keep a good view of the stage and change only the marker,
    // so the message can come only from the target picture.
    const Case cases[] = {
        {"no camera", kViews + "none-here", {}, "找不到相機，請按「繼續」"},
        {"unreachable target picture", kViews + "stage-view.jpg", [&](net::triggerContent& c) { c.marker = unreachable; },
         "無法載入任務的目標圖片，請按「繼續」"},
        {"target picture without texture", kViews + "stage-view.jpg",
         [&](net::triggerContent& c) { c.marker = server.base() + "pictures/act1.png"; }, "任務的目標圖片無法辨識，請按「繼續」"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // start() replaces the camera, whose address the client of the previous case still holds,
        // so that client has to go first.
        stopClient();
        ASSERT_NO_FATAL_FAILURE(start(c.camera));
        ASSERT_NO_FATAL_FAILURE(openTrigger(kStageActivity, kStageMission, c.edit));
        const double opened = world->time();
        // The limit of 20 s lies below the 30 s of searching, so a control that appeared only
        // after the search would fail here.
        ASSERT_TRUE(runUntil([&] { return shown("ContinueButton"); }, 20));
        EXPECT_EQ(text("MsgText"), c.message);
        EXPECT_LT(world->time() - opened, 20.0);  // not the 30 s of looking
        tap("ContinueButton");
        ASSERT_TRUE(runUntil([&] { return inKeeper("keeper_mqtt"); }));
    }
}

TEST_F(ArTriggerLoopback, TheStallSignPlaysItsClipToTheEndThenTheQuiz) {
    ASSERT_NO_FATAL_FAILURE(start(kViews + "stall-sign-view.jpg"));
    ASSERT_NO_FATAL_FAILURE(openTrigger(kStallActivity, kStallMission));
    // screen() is tested first because the object may not be there in the first frames.
    ASSERT_TRUE(runUntil([&] { return screen() && screen()->phase() == trigger::ArTrigger::Phase::Clip; }));
    ASSERT_TRUE(runUntil([&] { return shown("ClipView"); }));
    EXPECT_TRUE(shown("SkipButton"));
    EXPECT_FALSE(shown("Background"));
    // No control is tapped, so the quiz can follow only from the clip itself; the log line below
    // tells this from a skip.
    ASSERT_TRUE(runUntil([&] { return inKeeper("keeper_question"); }));
    EXPECT_TRUE(log.has("AR: the clip ended"));
}

TEST_F(ArTriggerLoopback, TheClipCanBeSkipped) {
    ASSERT_NO_FATAL_FAILURE(start(kViews + "stall-sign-view.jpg"));
    ASSERT_NO_FATAL_FAILURE(openTrigger(kStallActivity, kStallMission));
    ASSERT_TRUE(runUntil([&] { return shown("SkipButton"); }));
    tap("SkipButton");
    ASSERT_TRUE(runUntil([&] { return inKeeper("keeper_question"); }));
    EXPECT_TRUE(log.has("AR: the clip is skipped"));
    // Without this check, a clip that had simply run out before the tap took effect could pass as
    // skipped.
    EXPECT_FALSE(log.has("AR: the clip ended"));
}

TEST_F(ArTriggerLoopback, AMissingClipIsSaidAndTheQuizFollowsOnContinue) {
    ASSERT_NO_FATAL_FAILURE(start(kViews + "stall-sign-view.jpg"));
    // Only the clip's address is changed; the view still holds the sign.
    ASSERT_NO_FATAL_FAILURE(openTrigger(kStallActivity, kStallMission,
                                        [&](net::triggerContent& c) { c.video = server.base() + "clips/gone.webm"; }));
    ASSERT_TRUE(runUntil([&] { return shown("ContinueButton"); }));
    EXPECT_EQ(text("MsgText"), "影片無法播放，請按「繼續」");
    EXPECT_FALSE(shown("SkipButton"));
    tap("ContinueButton");
    ASSERT_TRUE(runUntil([&] { return inKeeper("keeper_question"); }));
}

TEST_F(ArTriggerLoopback, TheBackControlLeadsToTheActivityBoard) {
    // With no target in view, a match cannot leave the screen before the back control is tapped.
    ASSERT_NO_FATAL_FAILURE(start(kViews + "no-target.jpg"));
    ASSERT_NO_FATAL_FAILURE(openTrigger(kStageActivity, kStageMission));
    tap("BackButton");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "hexMain" && gameManager().state == flow::KestState::Activity; }));
}

}  // namespace
}  // namespace kest::testing
