// The shared scanning loop with a fake camera and a fake reader.
#include <gtest/gtest.h>

#include "support/fake_devices.hpp"
#include "support/log_capture.hpp"
#include "trigger/camera_scanner.hpp"

namespace kest::trigger {
namespace {

using platform::CameraDevice;

platform::CameraFrame frameOf(std::uint8_t red, int rotation = 0, bool mirrored = false, int w = 4, int h = 2) {
    platform::CameraFrame f;
    f.width = w;
    f.height = h;
    f.rotationDegrees = rotation;
    f.mirrored = mirrored;
    f.rgba.assign(std::size_t(w) * h * 4, 255);
    f.rgba[0] = red;
    return f;
}

TEST(CameraChoice, TakesTheLastBackCameraElseTheLastFrontOne) {
    struct Case {
        std::vector<CameraDevice> devices;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {{{"f", true}, {"b1", false}, {"b2", false}}, "b2"},
        {{{"b1", false}, {"f", true}}, "b1"},
        {{{"f1", true}, {"f2", true}}, "f2"},
        {{{"f", true}}, "f"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto chosen = chooseCamera(c.devices);
        EXPECT_EQ(chosen ? std::optional(chosen->name) : std::nullopt, c.chosen) << c.devices.size() << " devices";
    }
}

TEST(CameraScanner, OpensTheChosenCameraAtTheRequestedSizeOrLogsThatThereIsNone) {
    testing::LogCapture log;
    testing::FakeCamera camera;
    testing::FakeQr qr;
    CameraScanner none;
    EXPECT_FALSE(none.open(&camera, &qr, 540, 960));
    EXPECT_FALSE(CameraScanner().open(nullptr, &qr, 540, 960));
    EXPECT_EQ(log.count("No camera detected"), 2);
    EXPECT_FALSE(none.available());

    camera.deviceList = {{"front", true}, {"back", false}, {"back 2", false}};
    CameraScanner scanner;
    ASSERT_TRUE(scanner.open(&camera, &qr, 540, 960));
    EXPECT_TRUE(scanner.available());
    EXPECT_EQ(camera.started, "back 2");
    EXPECT_EQ(camera.requestedWidth, 540);
    EXPECT_EQ(camera.requestedHeight, 960);
    scanner.stop();
    EXPECT_FALSE(camera.playing);
    EXPECT_TRUE(scanner.available());
}

// A scanner on a back camera whose reader finds "abc" in frames made by frameOf(7).
struct OpenScanner : ::testing::Test {
    OpenScanner() {
        camera.deviceList = {{"back", false}};
        qr.codes[7] = "abc";
        opened = scanner.open(&camera, &qr, 540, 960);
    }
    testing::FakeCamera camera;
    testing::FakeQr qr;
    CameraScanner scanner;
    bool opened = false;
};

TEST_F(OpenScanner, TurnsThePreviewUprightAndDecodesTheCurrentFrameOnEveryPass) {
    ASSERT_TRUE(opened);
    engine::RawImage preview;
    std::vector<std::string> found;
    auto onText = [&](const std::string& t) { found.push_back(t); };

    scanner.scanStep(&preview, onText);
    EXPECT_EQ(qr.decodes, 0) << "nothing to decode before the first frame";

    camera.frames.push_back(frameOf(7, 90, true, 4, 2));
    scanner.scanStep(&preview, onText);
    EXPECT_EQ(preview.scale.x, 1);
    EXPECT_EQ(preview.scale.y, -1);
    EXPECT_EQ(preview.scale.z, 1);
    EXPECT_EQ(preview.rotationDegrees, -90);
    EXPECT_FLOAT_EQ(preview.aspect, 2.f);
    ASSERT_TRUE(preview.picture);
    EXPECT_EQ(preview.picture, scanner.frame());

    scanner.scanStep(&preview, onText);  // no new frame: the current one again
    EXPECT_EQ(found, (std::vector<std::string>{"abc", "abc"}));

    camera.frames.push_back(frameOf(1, 0, false));
    scanner.scanStep(&preview, onText);
    EXPECT_EQ(preview.scale.y, 1);
    EXPECT_EQ(preview.rotationDegrees, 0);
    EXPECT_EQ(found.size(), 2u) << "a frame without a code ends the pass";
    EXPECT_EQ(qr.decodes, 3);
}

TEST_F(OpenScanner, LogsAFailingHandlerOrBrokenFrameAndScansOn) {
    testing::LogCapture log;
    ASSERT_TRUE(opened);
    int calls = 0;
    auto throwing = [&](const std::string&) {
        ++calls;
        throw std::runtime_error("handler broke");
    };
    camera.frames.push_back(frameOf(7));
    scanner.scanStep(nullptr, throwing);
    scanner.scanStep(nullptr, throwing);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(log.count("handler broke"), 2);

    auto broken = frameOf(7);
    broken.rgba.resize(3);
    camera.frames.push_back(broken);
    scanner.scanStep(nullptr, throwing);
    EXPECT_TRUE(log.has("camera: a frame of 4x2 with 3 bytes is dropped"));
    EXPECT_EQ(calls, 3) << "the last good frame is still the current one";
}

}  // namespace
}  // namespace kest::trigger
