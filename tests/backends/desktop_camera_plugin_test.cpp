// The desktop camera plugin: a still of the camera kept as a JPEG, the photo given for a
// pick, and the operations the desktop does not have.
#include <gtest/gtest.h>

#include <fstream>

#include "backends/camera_plugin/desktop_camera_plugin.hpp"
#include "support/fake_devices.hpp"
#include "support/log_capture.hpp"
#include "temp_folder.hpp"

namespace {

using kest::backends::DesktopCameraPlugin;
// The plugin answers to this full class name, while its reports name the object by the last part
// alone, "CameraCapture".
constexpr const char* kClass = "com.Pellam.CameraCapture.CameraCapture";

// One call of the report handler, copied so that a test can look at it after the plugin is gone.
struct Report {
    std::string object, message, argument;
};

class CameraPlugin : public ::testing::Test {
protected:
    kest::testing::TempFolder folder;
    kest::testing::FakeCamera camera;
    kest::testing::LogCapture log;
    std::vector<Report> reports;

    std::unique_ptr<DesktopCameraPlugin> make(DesktopCameraPlugin::Options options) {
        auto plugin = std::make_unique<DesktopCameraPlugin>(std::move(options));
        // The handler captures the fixture, so a plugin must not outlive the test. Every plugin
        // made in one test appends to the same list, and the index in reports is the order of the
        // answers.
        plugin->setReportHandler([this](const std::string& o, const std::string& m, const std::string& a) {
            reports.push_back({o, m, a});
        });
        return plugin;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(CameraPlugin, TakePhotoKeepsTheNextFrameAsAJpegInThePhotoFolder) {
    camera.deviceList = {{"cam0", false}};
    // The test does not create "photos" itself; the still has to end up in it all the same.
    auto plugin = make({.camera = &camera, .photoFolder = folder.path() / "photos"});
    EXPECT_TRUE(plugin->hasClass(kClass));
    plugin->callStatic(kClass, "TakePhoto", {});
    EXPECT_EQ(camera.started, "cam0");
    plugin->poll();
    EXPECT_TRUE(reports.empty());  // no frame yet
    // A frame of 4 by 2 pixels at four bytes each, 32 bytes in all, every one set to 200.
    camera.frames.push_back({4, 2, 90, true, std::vector<std::uint8_t>(4 * 2 * 4, 200)});
    plugin->poll();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].object, "CameraCapture");
    EXPECT_EQ(reports[0].message, "OnTakePhotoComplete");
    EXPECT_EQ(std::filesystem::path(reports[0].argument).parent_path(), folder.path() / "photos");
    // A JPEG begins with the bytes FF D8 FF, so this checks the content and not just a file name.
    EXPECT_TRUE(read(reports[0].argument).starts_with("\xFF\xD8\xFF"));
}

TEST_F(CameraPlugin, TakePhotoFailsWithATextWithoutACameraOrAFrame) {
    // This plugin is never polled: without a camera the failure has to be reported within
    // callStatic, which also makes it reports[0].
    auto without = make({.camera = nullptr, .photoFolder = folder.path()});
    without->callStatic(kClass, "TakePhoto", {});
    camera.deviceList = {{"cam0", false}};
    // With a patience of zero the first poll without a frame already gives up, so the test does
    // not have to wait.
    auto silent = make({.camera = &camera, .photoFolder = folder.path(), .stillPatience = std::chrono::seconds(0)});
    silent->callStatic(kClass, "TakePhoto", {});
    silent->poll();
    ASSERT_EQ(reports.size(), 2u);
    for (auto& r : reports) EXPECT_EQ(r.message, "OnFailure");
    EXPECT_EQ(reports[0].argument, "找不到相機");
    EXPECT_EQ(reports[1].argument, "相機沒有畫面");
}

TEST_F(CameraPlugin, PickPhotoAnswersWithTheGivenPhotoOrSaysItIsNotThere) {
    std::ofstream(folder.path() / "given.jpg") << "x";
    // The plugin is a temporary that dies at the end of the statement, so a pick must be answered
    // before callStatic returns.
    make({.pickedPhoto = folder.path() / "given.jpg"})->callStatic(kClass, "PickPhoto", {});
    make({.pickedPhoto = folder.path() / "missing.jpg"})->callStatic(kClass, "PickPhoto", {});
    make({})->callStatic(kClass, "PickPhoto", {});  // headless, nothing given: no one to ask
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].message, "OnPickComplete");
    EXPECT_EQ(reports[0].argument, (folder.path() / "given.jpg").string());
    EXPECT_EQ(reports[1].message, "OnFailure");
    EXPECT_EQ(reports[2].message, "OnFailure");
}

TEST_F(CameraPlugin, VideosAreNotThereOnTheDesktop) {
    auto plugin = make({});
    // No poll follows these calls either; each one is refused on the spot with exactly one report.
    for (const char* method : {"CaptureVideo", "PlayVideo", "PickVideo"}) plugin->callStatic(kClass, method, {});
    ASSERT_EQ(reports.size(), 3u);
    for (auto& r : reports) {
        EXPECT_EQ(r.message, "OnFailure");
        EXPECT_EQ(r.argument, "桌面版不支援影片功能");
    }
    EXPECT_FALSE(plugin->hasClass("com.example.Other"));
}

}  // namespace
