// The photo post keeper with a fake camera plugin and a fake Facebook layer: the plugin's
// reports, the share it makes and how each end of the share leaves the scene.
#include <gtest/gtest.h>

#include "engine/elements.hpp"
#include "flow/game_manager.hpp"
#include "keeper/camera_capture.hpp"
#include "keeper/keeper_fb_post_handler.hpp"
#include "scenes/scenes.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"

using namespace kest;

namespace {

// The tests match this name in two ways: the recorded call must carry it as className, and putting
// it into missingClasses takes the plugin away. Both depend on the exact text.
constexpr const char* kPluginClass = "com.Pellam.CameraCapture.CameraCapture";

// Each test starts in the loaded photo scene with a photo mission. press plays the user, report
// plays the plugin and finishShare ends the open share, so a full run is press, report,
// finishShare in that order. bridge stands above world because world's initializer hands out its
// address, and members are destroyed in reverse, so the bridge outlives the world.
class PhotoKeeper : public ::testing::Test, protected kest::testing::FakePlatform {
protected:
    kest::testing::FakeNativeBridge bridge;
    kest::testing::LogCapture log;
    engine::World world{servicesWithBridge(), settings()};

    engine::Services servicesWithBridge() {
        auto s = services();
        s.nativeBridge = &bridge;
        return s;
    }

    // The mission is filled in before keeper_photo loads, so the scene finds its instructions in
    // msnInfo when it starts. The last step gives the scene a frame before a test looks at it.
    PhotoKeeper() {
        prefs.values["COOKIE"] = "laravel_session=abc";
        scenes::registerScenes(world);
        auto& gm = flow::GameManager::Instance(world);
        world.step(1.f / 60);
        gm.msnInfo = net::mission{};
        gm.msnInfo->msn_name = "音樂會打卡";
        gm.msnInfo->msn_content = "拍一張現場照片";
        gm.msnInfo->keeper.push_back({.kpr_type = "photo"});
        gm.msnInfo->reward.push_back({});
        world.loadSceneNow("keeper_photo");
        world.step(1.f / 60);
    }

    flow::GameManager& gm() { return flow::GameManager::Instance(world); }
    // Calls onClick directly, so it works on a hidden control too. A passing press therefore says
    // nothing about visibility, which is why the tests check that separately.
    void press(const char* control) { world.find(control)->get<engine::Button>()->onClick(); }
    std::string message() { return world.find("MsgText")->get<engine::Text>()->text; }
    // False means that at least one control is hidden, not both; a test that expects both hidden
    // has to ask for each one by itself.
    bool controlsShown() {
        return world.find("btnTakePhoto")->activeSelf() && world.find("btnPickPhoto")->activeSelf();
    }
    // A fatal assertion leaves only this helper, not the test that called it, so the test runs on
    // after a missing handler. The step afterwards lets the scene act on the report before the
    // caller checks anything.
    void report(const std::string& message, const std::string& argument) {
        ASSERT_TRUE(bridge.report) << "the plugin has no report handler";
        bridge.report("CameraCapture", message, argument);
        world.step(1.f / 60);
    }
    // A photo taken and sent to Facebook, whose share is still open.
    void takeAndShare(const std::string& path = "/data/photo 1.jpg") {
        press("btnTakePhoto");
        report("OnTakePhotoComplete", path);
    }
    // Like report, it stops only itself when no share is open. Three frames leave room for the
    // change to the reward scene after a successful share.
    void finishShare(platform::FacebookResult result) {
        ASSERT_TRUE(facebook.shareCallback);
        facebook.shareCallback(result);
        world.stepFrames(3);
    }
};

TEST_F(PhotoKeeper, StartsWithTheInstructionsAndBothControls) {
    EXPECT_EQ(message(), "拍一張現場照片");
    EXPECT_TRUE(controlsShown());
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(PhotoKeeper, ATakenPhotoIsSharedWithTheFixedTextsAndOneAddress) {
    takeAndShare();
    ASSERT_EQ(bridge.calls.size(), 1u);
    EXPECT_EQ(bridge.calls[0].className, kPluginClass);
    EXPECT_EQ(bridge.calls[0].method, "TakePhoto");
    EXPECT_TRUE(bridge.calls[0].args.empty());

    EXPECT_EQ(message(), "上傳Facebook中，請稍候");
    EXPECT_FALSE(world.find("btnTakePhoto")->activeSelf());
    EXPECT_FALSE(world.find("btnPickPhoto")->activeSelf());
    EXPECT_EQ(facebook.dialogMode, platform::ShareDialogMode::Web);
    ASSERT_EQ(facebook.shares.size(), 1u);
    const auto& share = facebook.shares[0];
    EXPECT_EQ(share.toId, "");
    EXPECT_EQ(share.link, "file:///data/photo%201.jpg");
    EXPECT_EQ(share.picture, share.link);
    EXPECT_EQ(share.linkName, "photo");
    EXPECT_EQ(share.linkCaption, "#Tovaro");
    // The description is the mission's msn_name set in the fixture's constructor, not its
    // msn_content.
    EXPECT_EQ(share.linkDescription, "音樂會打卡");
    EXPECT_EQ(share.mediaSource, "");
}

TEST_F(PhotoKeeper, APickedPhotoIsSharedTheSameWay) {
    press("btnPickPhoto");
    ASSERT_EQ(bridge.calls.size(), 1u);
    EXPECT_EQ(bridge.calls[0].method, "PickPhoto");
    report("OnPickComplete", "/home/u/Pictures/a.png");
    ASSERT_EQ(facebook.shares.size(), 1u);
    EXPECT_EQ(facebook.shares[0].link, "file:///home/u/Pictures/a.png");
}

// One way a share can end. The braces in the lists below fill result by position: the error text,
// whether the user cancelled, the raw result and the post id.
struct ShareEnd {
    const char* name;
    platform::FacebookResult result;
    const char* logLine;
    const char* shown = "";  // the line under the instructions after a failed share
};
// googletest finds this through the argument's namespace, so it has to stay beside ShareEnd;
// without it a failing case is printed as raw bytes instead of its name.
void PrintTo(const ShareEnd& c, std::ostream* os) { *os << c.name; }

class EachShareSuccess : public PhotoKeeper, public ::testing::WithParamInterface<ShareEnd> {};

// The count of one matters as much as the scene: a second selection of the reward would also end
// in "Reward", and only the log shows it.
TEST_P(EachShareSuccess, KeepsTheRawResultAndGoesToTheRewardOnce) {
    takeAndShare();
    finishShare(GetParam().result);
    EXPECT_EQ(gm().msnAnswer, GetParam().result.rawResult);
    EXPECT_EQ(log.count("GM: select reward"), 1);
    EXPECT_EQ(gm().state, flow::KestState::Reward);
    EXPECT_EQ(world.sceneName(), "Reward");
    EXPECT_TRUE(log.has(GetParam().logLine)) << log.all();
}

// The log names the post id when there is one and falls back to the whole raw result when it is
// empty. The case names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Share, EachShareSuccess,
    ::testing::Values(ShareEnd{"withPostId", {"", false, R"({"id":"2","post_id":"1_2"})", "1_2"},
                               "ShareLink success! PostId:1_2"},
                      ShareEnd{"withoutPostId", {"", false, R"({"id":"2"})", ""},
                               R"(ShareLink success! Result:{"id":"2"})"}),
    [](const auto& info) { return std::string(info.param.name); });

class EachShareFailure : public PhotoKeeper, public ::testing::WithParamInterface<ShareEnd> {};

TEST_P(EachShareFailure, BringsBackTheInstructionsAndTheControlsAndSaysWhatHappened) {
    takeAndShare();
    finishShare(GetParam().result);
    // The instructions stay as the first line and the reason goes below them, so the user can read
    // both before trying again.
    EXPECT_EQ(message(), std::string("拍一張現場照片\n") + GetParam().shown);
    EXPECT_TRUE(controlsShown());
    EXPECT_EQ(log.count("GM: select reward"), 0);
    // The answer is written by a successful share only, so after a failure the mission still has
    // none.
    EXPECT_EQ(gm().msnAnswer, "");
    EXPECT_EQ(world.sceneName(), "keeper_photo");
    EXPECT_TRUE(log.has(GetParam().logLine)) << log.all();

    takeAndShare();  // the user tries again
    EXPECT_EQ(facebook.shares.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Share, EachShareFailure,
    ::testing::Values(ShareEnd{"cancelled", {"", true, "", ""}, "ShareLink Error: ", "已取消分享，請重新拍照或選擇相片"},
                      ShareEnd{"refused", {"(#200) Permissions error", false, "", ""},
                               "ShareLink Error: (#200) Permissions error", "相片分享失敗，請重新拍照或選擇相片再試一次"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plugin failure replaces the instructions, while a failed share adds a line below them. The
// state stays Main because no photo ever reached Facebook.
TEST_F(PhotoKeeper, APluginFailureShowsItsTextAndChangesNothingElse) {
    press("btnTakePhoto");
    report("OnFailure", "T");
    EXPECT_EQ(message(), "錯誤: T");
    EXPECT_TRUE(controlsShown());
    EXPECT_TRUE(facebook.shares.empty());
    EXPECT_EQ(gm().state, flow::KestState::Main);
}

TEST_F(PhotoKeeper, WithoutThePluginClassTheControlsDoNothing) {
    // Set before the new world exists, so that the first lookup made there already fails.
    bridge.missingClasses.insert(kPluginClass);
    // A fresh world: the class handle, once made, would last for the run.
    engine::World other{servicesWithBridge(), settings()};
    scenes::registerScenes(other);
    other.loadSceneNow("keeper_photo");
    other.step(1.f / 60);
    other.find("btnTakePhoto")->get<engine::Button>()->onClick();
    other.find("btnPickPhoto")->get<engine::Button>()->onClick();
    // Both worlds share this bridge, but the fixture's own world has pressed nothing, so an empty
    // list speaks for the two presses above.
    EXPECT_TRUE(bridge.calls.empty());
}

// "a" reaches both subscribers in the order they were added, and after the removal "b" reaches
// only the second. The handle from the second add is thrown away and that subscriber still hears
// "b", so dropping a handle does not unsubscribe.
TEST(CameraCaptureSubscribers, ReportsReachTheCurrentSubscribersInOrder) {
    keeper::Subscribers<keeper::CameraCapture::MediaDelegate> list;
    std::string heard;
    auto first = list.add([&](const std::string& p) { heard += "1:" + p + " "; });
    list.add([&](const std::string& p) { heard += "2:" + p + " "; });
    list.tell("a");
    list.remove(first);
    list.tell("b");
    EXPECT_EQ(heard, "1:a 2:a 2:b ");
}

}  // namespace
