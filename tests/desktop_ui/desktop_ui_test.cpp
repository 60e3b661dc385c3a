// The web view and the photo chooser as the client has them, through the desktop UI module:
// nothing of GTK or WebKit is in the process before a post mission asks, which then loads the
// module on its own thread and shows its page; without the module the home board and the
// back control work as ever, and the post mission and a gallery pick say so. Needs the X
// server of scripts/services (DISPLAY=:97).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "backends/camera_plugin/desktop_camera_plugin.hpp"
#include "backends/desktop_ui/desktop_ui.hpp"
#include "backends/desktop_ui/desktop_web_view.hpp"
#include "backends/temp_folder.hpp"
#include "engine/elements.hpp"
#include "flow/game_manager.hpp"
#include "scenes/scenes.hpp"
#include "support/fake_platform.hpp"
#include "support/gtk_leaks.hpp"

// The module's GTK thread stays parked in WebKit at exit (WebKit hangs when its thread ends),
// and LeakSanitizer's stop-the-world crashes on it in a run that loaded the real module. This
// program leaves the leak check to the others; ASan's other checks still run.
extern "C" int __lsan_is_turned_off() { return 1; }
#include "support/log_capture.hpp"
#include "support/run_frames.hpp"

using namespace kest;
using namespace std::chrono_literals;

namespace {

constexpr const char* kNoWebEngine = "無法開啟網頁，請更新應用程式或呼叫技術支援。請按「返回」回到活動。";

// Whether a library whose file name starts with `name` is mapped into this process.
bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + name) != std::string::npos) return true;
    return false;
}

class DesktopUiClient : public ::testing::Test, protected kest::testing::FakePlatform {
protected:
    kest::testing::TempFolder root;
    kest::testing::LogCapture log;
    std::unique_ptr<backends::DesktopUi> ui;
    std::unique_ptr<backends::DesktopWebView> view;
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "no X display: run scripts/services start and set DISPLAY=:97";
        system.shipped = root.path() / "shipped";
        system.writable = root.path() / "data";
        std::filesystem::create_directories(system.shipped);
        std::ofstream(system.shipped / "hello.html")
            << "<!DOCTYPE html><html><body><script>window.webkit.messageHandlers.kest.postMessage('hello');"
               "</script></body></html>";
        prefs.values["COOKIE"] = "laravel_session=abc";
    }
    void TearDown() override {
        world.reset();
        view.reset();
        ui.reset();
    }
    void start(const std::filesystem::path& module) {
        ui = std::make_unique<backends::DesktopUi>(backends::DesktopUi::Options{.module = module});
        view = std::make_unique<backends::DesktopWebView>(*ui);
        auto s = services();
        s.webView = view.get();
        world = std::make_unique<engine::World>(s, settings());
        scenes::registerScenes(*world);
        flow::GameManager::Instance(*world);
        world->loadSceneNow("hexMain");
        world->stepFrames(3);
    }
    void openPostMission() {
        auto& gm = flow::GameManager::Instance(*world);
        gm.actInfo = net::activity{};
        gm.msnInfo = net::mission{};
        gm.msnInfo->msn_content = "hello.html";
        world->loadSceneNow("WebView");
    }
    bool runUntil(const std::function<bool()>& done) { return kest::testing::runFramesUntil(*world, done); }
    bool pageMessageShown() {
        auto* message = world->find("PageMessage");
        return message && message->activeSelf() && message->get<engine::Text>()->text == kNoWebEngine;
    }
};

#ifdef KEST_WITH_WEBKIT
TEST_F(DesktopUiClient, NothingOfGtkOrWebKitIsLoadedBeforeThePostMissionThenItsPageTalksBack) {
    start(KEST_DESKTOP_UI_MODULE);
    EXPECT_FALSE(mapped("libwebkit2gtk")) << "linked in, or loaded at start";
    EXPECT_FALSE(mapped("libgtk-3"));
    EXPECT_FALSE(mapped("kest-desktop-ui"));
    openPostMission();
    ASSERT_TRUE(runUntil([&] { return log.hasPrefix("CallFromJS[ua="); })) << log.all();
    EXPECT_TRUE(log.has("CallFromJS[hello]")) << log.all();
    EXPECT_TRUE(mapped("libwebkit2gtk-4.1.so"));
    EXPECT_TRUE(mapped("kest-desktop-ui.so"));
    EXPECT_FALSE(world->find("PageMessage")->activeSelf());
}
#else
TEST_F(DesktopUiClient, AModuleBuiltWithoutWebKitSaysSoOnThePostMission) {
    start(KEST_DESKTOP_UI_MODULE);
    openPostMission();
    ASSERT_TRUE(runUntil([&] { return pageMessageShown(); })) << log.all();
    EXPECT_TRUE(log.hasPrefix("WebViewManager: no web engine (the desktop UI module was built without WebKit)")) << log.all();
}
#endif

TEST_F(DesktopUiClient, WithoutTheModuleThePostMissionSaysSoAndTheBackControlLeadsHome) {
    start(root.path() / "gone" / "kest-desktop-ui.so");
    EXPECT_EQ(world->sceneName(), "hexMain");
    openPostMission();
    ASSERT_TRUE(runUntil([&] { return pageMessageShown(); })) << log.all();
    EXPECT_TRUE(log.hasPrefix("desktop ui: cannot load the desktop UI module: " +
                              (root.path() / "gone" / "kest-desktop-ui.so").string()))
        << log.all();
    EXPECT_TRUE(log.hasPrefix("WebViewManager: no web engine (cannot load the desktop UI module")) << log.all();
    world->find("BackButton")->get<engine::Button>()->onClick();
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "hexMain"; })) << log.all();
    // A second post mission learns it at once, from what the first try found.
    openPostMission();
    world->stepFrames(2);
    EXPECT_TRUE(pageMessageShown());
    EXPECT_FALSE(mapped("gone/kest-desktop-ui.so"));
}

TEST_F(DesktopUiClient, WithoutTheModuleAGalleryPickFailsWithATextAndTheReasonInTheLog) {
    backends::DesktopUi missing({.module = root.path() / "kest-desktop-ui.so"});
    backends::DesktopCameraPlugin plugin({.ui = &missing});
    std::vector<std::string> reports;
    plugin.setReportHandler([&](const std::string&, const std::string& message, const std::string& argument) {
        reports.push_back(message + " " + argument);
    });
    plugin.setWindowShown(true);
    plugin.callStatic("com.Pellam.CameraCapture.CameraCapture", "PickPhoto", {});
    for (auto end = std::chrono::steady_clock::now() + 30s; reports.empty() && std::chrono::steady_clock::now() < end;) {
        plugin.poll();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(reports, std::vector<std::string>{"OnFailure 無法開啟相簿，請更新應用程式或呼叫技術支援"});
    EXPECT_TRUE(log.hasPrefix("camera plugin: the file chooser cannot open (cannot load the desktop UI module")) << log.all();
}

}  // namespace
