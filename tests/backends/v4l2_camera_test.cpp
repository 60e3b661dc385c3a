// The webcam backend on a machine without webcams: nothing is listed and nothing starts.
#include <gtest/gtest.h>

#include <fstream>

#include "backends/camera/v4l2_camera.hpp"
#include "backends/temp_folder.hpp"
#include "support/log_capture.hpp"

namespace kest::backends {
namespace {

// Points the backend at a throwaway folder holding two ordinary files, so the machine's own
// devices play no part, and checks that both a start that names no device and one that names a
// file are refused.
TEST(V4l2Camera, ListsOnlyCaptureDevicesAndStartsNoneWithoutThem) {
    testing::TempFolder dev;
    std::ofstream(dev.path() / "video0") << "not a device";
    std::ofstream(dev.path() / "null") << "";
    testing::LogCapture log;
    V4l2Camera camera({.deviceFolder = dev.path()});
    EXPECT_TRUE(camera.devices().empty());
    EXPECT_FALSE(camera.start("", 640, 480));
    EXPECT_FALSE(camera.isPlaying());
    EXPECT_TRUE(log.has("camera: no webcam under " + dev.path().string() + "; the camera stays off"));
    // With the full path given, the file itself must be refused, and the log then names that path
    // instead of the folder.
    const std::string notADevice = (dev.path() / "video0").string();
    EXPECT_FALSE(camera.start(notADevice, 640, 480));
    EXPECT_TRUE(log.has("camera: " + notADevice + " is no video capture device; the camera stays off"));
    camera.stop();
    EXPECT_FALSE(camera.isPlaying());
}

}  // namespace
}  // namespace kest::backends
