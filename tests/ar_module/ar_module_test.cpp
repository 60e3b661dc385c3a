// The AR screens as the client has them, through the AR module: nothing of OpenCV or
// GStreamer is in the process before an AR trigger opens, which then loads the module on a
// thread of its own and outlines the target in the camera's frames; without the module the
// home board works as ever, the AR screen says so over its continue control, and the clip
// screen says the clip cannot play.
#include <gtest/gtest.h>

#include <fstream>

#include "backends/ar/ar_loader.hpp"
#include "backends/ar/loaded_ar.hpp"
#include "backends/camera/picture_camera.hpp"
#include "backends/temp_folder.hpp"
#include "engine/elements.hpp"
#include "flow/game_manager.hpp"
#include "scenes/scenes.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"
#include "support/run_frames.hpp"
#include "trigger/ar_trigger.hpp"

using namespace kest;

namespace {

const std::filesystem::path kShipped = KEST_SOURCE_DIR "/data";
const std::filesystem::path kLanternInView = KEST_SOURCE_DIR "/tools/demo/ar/lantern-view.jpg";
constexpr const char* kNoMatching = "這裡無法辨識目標圖片，請更新應用程式或呼叫技術支援。請按「繼續」跳過這一步";

// Whether a library whose file name starts with `name` is mapped into this process.
bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + name) != std::string::npos) return true;
    return false;
}

class ArModuleClient : public ::testing::Test, protected kest::testing::FakePlatform {
protected:
    kest::testing::TempFolder root;
    kest::testing::LogCapture log;
    std::unique_ptr<backends::PictureCamera> pictureCamera;
    std::unique_ptr<backends::ArLoader> loader;
    std::unique_ptr<backends::LoadedImageMatching> matching;
    std::unique_ptr<backends::LoadedVideoPlayer> player;
    std::unique_ptr<engine::World> world;

    void TearDown() override {
        if (HasFailure()) std::cerr << log.all();
        world.reset();
        player.reset();
        matching.reset();
        loader.reset();
    }
    void start(const std::filesystem::path& module) {
        system.shipped = kShipped;
        system.writable = root.path() / "data";
        prefs.values["COOKIE"] = "laravel_session=abc";
        pictureCamera = std::make_unique<backends::PictureCamera>(
            backends::PictureCamera::Options{.source = kLanternInView});
        loader = std::make_unique<backends::ArLoader>(backends::ArLoader::Options{.module = module});
        matching = std::make_unique<backends::LoadedImageMatching>(*loader);
        player = std::make_unique<backends::LoadedVideoPlayer>(*loader);
        auto s = services();
        s.camera = pictureCamera.get();
        s.imageMatching = matching.get();
        s.videoPlayer = player.get();
        world = std::make_unique<engine::World>(s, settings());
        scenes::registerScenes(*world);
        flow::GameManager::Instance(*world);
        world->loadSceneNow("hexMain");
        world->stepFrames(3);
    }
    // The "ar" trigger screen ("Trigger"), or with the clip after it the "ar_video" one.
    void openTrigger(const char* scene) {
        auto& gm = flow::GameManager::Instance(*world);
        gm.actInfo = net::activity{};
        gm.msnInfo = net::mission{};
        net::trigger lantern;
        lantern.tgr_content.marker = "lantern";
        lantern.tgr_content.video = "no-such-clip.mp4";
        gm.msnInfo->trigger.push_back({.and_triggers = {lantern}});
        world->loadSceneNow(scene);
    }
    bool shows(const char* name, const std::string& text = {}) {
        auto* o = world->find(name);
        if (!o || !o->activeSelf() || !o->get<engine::Element>()->enabled) return false;
        return text.empty() || o->get<engine::Text>()->text == text;
    }
    bool runUntil(const std::function<bool()>& done) { return kest::testing::runFramesUntil(*world, done); }
};

TEST_F(ArModuleClient, NothingOfOpenCvOrGStreamerIsLoadedBeforeAnArTriggerOpensThenItOutlinesTheTarget) {
    start(KEST_AR_MODULE);
    EXPECT_FALSE(mapped("libopencv_core")) << "linked in, or loaded at start";
    EXPECT_FALSE(mapped("libgstreamer-1.0"));
    EXPECT_FALSE(mapped("kest-ar.so"));
    openTrigger("Trigger");
    ASSERT_TRUE(runUntil([&] { return log.has("AR: looking for the target"); }));
    EXPECT_TRUE(log.has(std::string("AR: loaded ") + KEST_AR_MODULE));
    EXPECT_TRUE(mapped("libopencv_core"));
    EXPECT_TRUE(mapped("libgstreamer-1.0"));
    EXPECT_TRUE(mapped("kest-ar.so"));
    // A frame matched by the module's OpenCV: the target's outline follows it.
    ASSERT_TRUE(runUntil([&] { return shows("TargetOutline"); }));
}

TEST_F(ArModuleClient, WithoutTheModuleTheArScreensSaySoAndOfferToGoOn) {
    const std::filesystem::path gone = root.path() / "gone" / "kest-ar.so";
    start(gone);
    EXPECT_EQ(world->sceneName(), "hexMain");
    openTrigger("Trigger");
    ASSERT_TRUE(runUntil([&] { return shows("ContinueButton"); }));
    EXPECT_TRUE(shows("MsgText", kNoMatching));
    EXPECT_TRUE(log.hasPrefix("AR: cannot load the AR module: " + gone.string())) << log.all();
    // The clip after the target learns it at once, from what the first try found, and says
    // the clip cannot play over the same control.
    openTrigger("Trigger1");
    ASSERT_TRUE(runUntil([&] { return shows("MsgText", kNoMatching); }));
    world->find("ContinueButton")->get<engine::Button>()->onClick();
    ASSERT_TRUE(runUntil([&] { return shows("MsgText", "影片無法播放，請按「繼續」"); }));
    EXPECT_TRUE(shows("ContinueButton"));
    EXPECT_FALSE(shows("SkipButton"));
    EXPECT_TRUE(log.hasPrefix("AR: the clip cannot be played: cannot load the AR module: " + gone.string())) << log.all();
    EXPECT_FALSE(mapped("gone/kest-ar.so"));
}

}  // namespace
