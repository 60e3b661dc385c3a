// The shared scanning loop with a fake camera, a fake reader and a worker that decodes at once
// (the threaded worker is tested in tests/scanning).
#include <gtest/gtest.h>

#include "engine/world.hpp"
#include "support/fake_devices.hpp"
#include "support/log_capture.hpp"
#include "trigger/camera_scanner.hpp"

namespace kest::trigger {
namespace {

using platform::CameraDevice;

// Builds a frame whose pixels are all 255 except for the red byte of the first one. That byte is
// what tells frames apart here: the fake reader's `codes` are keyed by it, so frameOf(7) reads as
// "abc" once codes[7] is set, and a value without an entry, such as 1, is a frame without a code.
// The buffer must hold w * h * 4 bytes, 32 for the default 4x2.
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
    // The flag is true for a front camera. A back camera wins wherever it stands in the list: in
    // the second case "b1" is chosen although "f" comes last.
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

// The services the scanner takes from its world.
struct Devices {
    testing::FakeCamera camera;
    testing::FakeQr qr;
    testing::FakeFrameWorker worker;
    // Declared last, so the world is destroyed before the fakes it holds pointers to.
    engine::World world{engine::Services{.camera = &camera, .qr = &qr, .frameWorker = &worker}};
};

TEST(CameraScanner, OpensTheChosenCameraAtTheRequestedSizeOrLogsThatThereIsNone) {
    testing::LogCapture log;
    Devices d;
    CameraScanner none;
    EXPECT_FALSE(none.open(d.world, 540, 960));
    // A world with no camera service at all must fail in the same way as a camera that lists no
    // device, hence the count of 2 below.
    engine::World withoutCamera;
    EXPECT_FALSE(CameraScanner().open(withoutCamera, 540, 960));
    EXPECT_EQ(log.count("No camera detected"), 2);
    EXPECT_FALSE(none.available());

    d.camera.deviceList = {{"front", true}, {"back", false}, {"back 2", false}};
    CameraScanner scanner;
    ASSERT_TRUE(scanner.open(d.world, 540, 960));
    EXPECT_TRUE(scanner.available());
    EXPECT_EQ(d.camera.started, "back 2");
    EXPECT_EQ(d.camera.requestedWidth, 540);
    EXPECT_EQ(d.camera.requestedHeight, 960);
    scanner.stop();
    EXPECT_FALSE(d.camera.playing);
    // available() tells that a camera was found, not that it is playing, so stop() leaves it true.
    EXPECT_TRUE(scanner.available());
}

// A scanner on a back camera whose reader finds "abc" in frames made by frameOf(7).
struct OpenScanner : ::testing::Test, Devices {
    OpenScanner() {
        camera.deviceList = {{"back", false}};
        qr.codes[7] = "abc";
        opened = scanner.open(world, 540, 960);
    }
    // One frame: the hand-over of what the worker found, then the scanning pass.
    void pass(engine::RawImage* preview = nullptr) {
        // The step must come first: it hands over what an earlier pass had decoded, so a text
        // reaches `found` one pass after its frame was scanned.
        world.step(1.f / 60);
        scanner.scanStep(preview, [&](const std::string& t) { found.push_back(t); });
    }
    CameraScanner scanner;
    bool opened = false;
    std::vector<std::string> found;
};

TEST_F(OpenScanner, TurnsThePreviewUprightAndDecodesEachNewFrameOnceOffThePass) {
    ASSERT_TRUE(opened);
    engine::RawImage preview;
    pass(&preview);
    EXPECT_EQ(qr.decodes, 0) << "nothing to decode before the first frame";
    EXPECT_EQ(scanner.frameSequence(), 0u);

    camera.frames.push_back(frameOf(7, 90, true, 4, 2));
    pass(&preview);
    EXPECT_EQ(preview.scale.x, 1);
    EXPECT_EQ(preview.scale.y, -1);
    EXPECT_EQ(preview.scale.z, 1);
    EXPECT_EQ(preview.rotationDegrees, -90);
    // The aspect is that of the frame as delivered, 4 / 2, not of the picture after its quarter
    // turn.
    EXPECT_FLOAT_EQ(preview.aspect, 2.f);
    ASSERT_TRUE(preview.picture);
    EXPECT_EQ(preview.picture, scanner.frame());
    EXPECT_EQ(scanner.frameSequence(), 1u);
    EXPECT_TRUE(found.empty()) << "the text comes back through the hand-over queue, in a later frame";

    pass(&preview);  // no new frame: nothing decoded again
    EXPECT_EQ(found, (std::vector<std::string>{"abc"}));
    EXPECT_EQ(qr.decodes, 1);

    camera.frames.push_back(frameOf(1, 0, false));
    pass(&preview);
    pass(&preview);
    // An upright, unmirrored frame puts scale and rotation back, so nothing of the previous
    // frame's turn is left on the preview.
    EXPECT_EQ(preview.scale.y, 1);
    EXPECT_EQ(preview.rotationDegrees, 0);
    EXPECT_EQ(found.size(), 1u) << "a frame without a code hands nothing over";
    EXPECT_EQ(scanner.frameSequence(), 2u);
}

TEST_F(OpenScanner, DecodesAsManyFramesAsTheCameraDeliveredAndHandsTheTextsOverInTheirOrder) {
    ASSERT_TRUE(opened);
    qr.codes[8] = "def";
    // Which frame, if any, the camera delivers before each pass.
    const std::vector<std::optional<std::uint8_t>> feed = {7, std::nullopt, 8, 1, std::nullopt, std::nullopt, 7, 8};
    for (const auto& red : feed) {
        if (red) camera.frames.push_back(frameOf(*red));
        pass();
    }
    // The last frame arrives in the last pass of the feed, so its "def" needs one more pass to
    // come back.
    pass();
    EXPECT_EQ(camera.delivered, 5);
    EXPECT_EQ(qr.decodes, camera.delivered);
    EXPECT_EQ(worker.jobs, camera.delivered);
    EXPECT_EQ(scanner.frameSequence(), 5u);
    EXPECT_EQ(found, (std::vector<std::string>{"abc", "def", "abc", "def"}));
}

TEST_F(OpenScanner, ForgetsTheDecodesUnderWayWhenStopped) {
    ASSERT_TRUE(opened);
    camera.frames.push_back(frameOf(7));
    // The worker decodes at once, so "abc" is already waiting for the next step when stop() is
    // called. The decode itself still counts below; only its text is dropped.
    pass();
    scanner.stop();
    pass();
    pass();
    EXPECT_EQ(qr.decodes, 1);
    EXPECT_TRUE(found.empty()) << "a screen that stopped scanning gets no late text";
}

// The virtual clock must not leap past a decode: from the frame's hand-over to the worker
// until its text reached the screen or the decode ended without one, it holds the world's
// gauge of outside work, also after stop() forgot it (it still runs). The feed's own hold ends
// at stop(), so what stays pending after it is the decode's.
TEST_F(OpenScanner, ADecodeHoldsTheWorldsGaugeUntilItsTextIsHandedOverOrItEnds) {
    ASSERT_TRUE(opened);
    // The fixture's own scanner is open and holds the gauge too. It is stopped first, so that what
    // the gauge shows in the loop comes from `s` alone.
    scanner.stop();
    EXPECT_FALSE(world.ioPending());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> frames;  // one delivered before each pass
        bool decodeWaits;                  // the last decode is still waiting at stop()
    };
    const Case cases[] = {
        {"a code, waiting", {7}, true},
        {"no code, waiting", {1}, true},
        {"a code replaced by a newer frame", {7, 1}, true},
        {"a code handed to the screen", {7, 1}, false},
    };
    for (const Case& c : cases) {
        // When not run at once, the decodes stay with the worker until runWaiting(), which keeps
        // them under way across stop().
        worker.runAtOnce = !c.decodeWaits;
        found.clear();
        CameraScanner s;
        ASSERT_TRUE(s.open(world, 540, 960));
        EXPECT_TRUE(world.ioPending()) << c.what << ": the feed holds";
        for (std::uint8_t red : c.frames) {
            camera.frames.push_back(frameOf(red));
            world.step(1.f / 60);
            s.scanStep(nullptr, [&](const std::string& t) { found.push_back(t); });
        }
        // In the last case the pass for frame 1 first receives the "abc" of frame 7, so one text
        // is found. With waiting decodes no text can have come back yet.
        EXPECT_EQ(found.size(), c.decodeWaits ? 0u : 1u) << c.what;
        s.stop();
        EXPECT_EQ(world.ioPending(), c.decodeWaits) << c.what << ": after stop()";
        // Ends the decodes that outlived stop(); the step after it lets their results pass through
        // the world. The gauge must then be free, which is also the starting point of the next
        // case.
        worker.runWaiting();
        world.step(1.f / 60);
        EXPECT_FALSE(world.ioPending()) << c.what << ": the decode ended";
    }
}

TEST_F(OpenScanner, LogsAFailingHandlerOrBrokenFrameAndScansOn) {
    testing::LogCapture log;
    ASSERT_TRUE(opened);
    int calls = 0;
    auto throwing = [&](const std::string&) {
        ++calls;
        throw std::runtime_error("handler broke");
    };
    for (int i = 0; i < 2; ++i) {
        camera.frames.push_back(frameOf(7));
        world.step(1.f / 60);
        scanner.scanStep(nullptr, throwing);
    }
    // Without a new frame, this pass only delivers the second text: the first was handed over in
    // the loop's second round, so the handler has thrown twice in all.
    world.step(1.f / 60);
    scanner.scanStep(nullptr, throwing);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(log.count("handler broke"), 2);

    auto broken = frameOf(7);
    // A 4x2 frame needs 32 bytes. With only 3 it must be dropped before it becomes the current
    // picture or reaches the reader.
    broken.rgba.resize(3);
    camera.frames.push_back(broken);
    const engine::PicturePtr before = scanner.frame();
    world.step(1.f / 60);
    scanner.scanStep(nullptr, throwing);
    EXPECT_TRUE(log.has("camera: a frame of 4x2 with 3 bytes is dropped"));
    EXPECT_EQ(scanner.frame(), before) << "the last good frame is still the current one";
    EXPECT_EQ(qr.decodes, 2) << "and it is not decoded again";
}

TEST_F(OpenScanner, LogsAFailingDecoderAndScansOn) {
    testing::LogCapture log;
    ASSERT_TRUE(opened);
    struct BrokenQr : testing::FakeQr {
        std::optional<std::string> decode(const std::uint8_t*, int, int) override { throw std::runtime_error("reader broke"); }
    } broken;
    // Swapped before open(), so that the new scanner works with the throwing reader.
    world.services().qr = &broken;
    CameraScanner failing;
    ASSERT_TRUE(failing.open(world, 540, 960));
    camera.frames.push_back(frameOf(7));
    // The first round decodes and fails. The second has no new frame and shows that the failed one
    // is neither tried again nor handed over as a text.
    for (int i = 0; i < 2; ++i) {
        world.step(1.f / 60);
        failing.scanStep(nullptr, [&](const std::string& t) { found.push_back(t); });
    }
    EXPECT_EQ(log.count("reader broke"), 1);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace kest::trigger
