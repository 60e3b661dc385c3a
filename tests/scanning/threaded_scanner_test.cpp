// The scanning loop on the real frame worker: every new camera frame is decoded once, off the
// frame thread, and its text comes back through the world's hand-over queue.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "backends/camera/thread_frame_worker.hpp"
#include "counting_qr.hpp"
#include "engine/awaitables.hpp"
#include "engine/frame_pacer.hpp"
#include "engine/virtual_clock.hpp"
#include "engine/world.hpp"
#include "support/fake_devices.hpp"
#include "trigger/camera_scanner.hpp"

namespace kest::trigger {
namespace {

struct ThreadedScanner : ::testing::Test {
    testing::FakeCamera camera;
    testing::CountingQr qr;
    backends::ThreadFrameWorker worker;
    engine::World world{engine::Services{.camera = &camera, .qr = &qr, .frameWorker = &worker}};
    CameraScanner scanner;
    std::vector<std::string> found;

    ThreadedScanner() {
        camera.deviceList = {{"back", false}};
        qr.codes[7] = "abc";
        qr.codes[8] = "def";
    }
    void pass() {
        world.step(1.f / 60);
        scanner.scanStep(nullptr, [&](const std::string& t) { found.push_back(t); });
    }
    // Passes until `n` texts were handed over; a bound keeps a lost one from hanging the test.
    void passUntilFound(std::size_t n) {
        for (int i = 0; i < 10000 && found.size() < n; ++i) {
            pass();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

TEST_F(ThreadedScanner, DecodesEachNewFrameOnceOnTheWorkerAndHandsTheTextsBackInOrder) {
    ASSERT_TRUE(scanner.open(world, 640, 480));
    const std::uint8_t feed[] = {7, 1, 8, 7, 1, 8};
    std::size_t texts = 0;
    for (std::uint8_t red : feed) {
        platform::CameraFrame f{.width = 2, .height = 2, .rgba = std::vector<std::uint8_t>(16, 0)};
        f.rgba[0] = red;
        camera.frames.push_back(std::move(f));
        pass();
        ASSERT_TRUE(qr.waitForDecodes(std::size_t(camera.delivered)));
        texts += red != 1;
        passUntilFound(texts);
        pass();  // a pass without a new frame decodes nothing
    }
    const auto threads = qr.decodeThreads();
    EXPECT_EQ(threads.size(), std::size_t(camera.delivered));
    EXPECT_EQ(camera.delivered, 6);
    for (const auto& id : threads) EXPECT_NE(id, std::this_thread::get_id()) << "never on the frame thread";
    EXPECT_EQ(found, (std::vector<std::string>{"abc", "def", "abc", "def"}));
}

TEST_F(ThreadedScanner, AScannerGoneBeforeItsDecodeCameBackIsLeftAlone) {
    {
        CameraScanner shortLived;
        ASSERT_TRUE(shortLived.open(world, 640, 480));
        platform::CameraFrame f{.width = 2, .height = 2, .rgba = std::vector<std::uint8_t>(16, 7)};
        camera.frames.push_back(std::move(f));
        shortLived.scanStep(nullptr, [&](const std::string& t) { found.push_back(t); });
    }
    ASSERT_TRUE(qr.waitForDecodes(1));
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        world.step(1.f / 60);
    }
    EXPECT_TRUE(found.empty());
}

// A reader whose decode holds the worker's thread until the test opens it.
class GatedQr : public testing::FakeQr {
public:
    std::optional<std::string> decode(const std::uint8_t*, int, int) override {
        std::unique_lock lock(mutex_);
        started_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        return "abc";
    }
    bool waitUntilStarted() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false, open_ = false;
};

engine::Task<> fireAfter(double seconds, bool& fired) {
    co_await engine::seconds(seconds);
    fired = true;
}

// The decode's hold is let go on the worker's thread: until then the virtual clock runs frames
// and never skips to the timer that waits; once it ended, the clock skips again.
TEST(VirtualClockScanning, ADecodeUnderWayKeepsTheClockFromSkippingUntilItEnds) {
    testing::FakeCamera camera;
    camera.deviceList = {{"back", false}};
    GatedQr qr;
    backends::ThreadFrameWorker worker;
    engine::World world{engine::Services{.camera = &camera, .qr = &qr, .frameWorker = &worker}};
    CameraScanner scanner;
    ASSERT_TRUE(scanner.open(world, 640, 480));
    camera.frames.push_back(platform::CameraFrame{.width = 2, .height = 2, .rgba = std::vector<std::uint8_t>(16, 7)});
    scanner.scanStep(nullptr, [](const std::string&) {});
    ASSERT_TRUE(qr.waitUntilStarted());
    scanner.stop();  // the feed's hold ends; the decode's goes on

    bool fired = false;
    world.create("timer").start(fireAfter(30, fired));
    engine::VirtualClock clock(world);
    for (int i = 0; i < 5; ++i) clock.frame();
    EXPECT_FALSE(fired);
    EXPECT_EQ(clock.skippedSeconds(), 0);

    qr.open();
    for (int frames = 0; !fired && frames < 100000; ++frames) clock.frame();
    EXPECT_TRUE(fired);
    EXPECT_GT(clock.skippedSeconds(), 25);
}

// A reader that takes real time over each decode, as ZXing does over a large frame.
class SlowQr : public testing::FakeQr {
public:
    std::optional<std::string> decode(const std::uint8_t* rgba, int width, int height) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return testing::FakeQr::decode(rgba, width, height);
    }
};

// A scripted user shows a code and waits a second: on either clock the code was read by then.
// On the virtual clock that holds only if the scanning feed and its decode keep time from
// leaping to the wait's end.
TEST(VirtualClockScanning, AWaitSeesTheCodeReadOnBothClocks) {
    for (engine::ClockKind kind : {engine::ClockKind::Real, engine::ClockKind::Virtual}) {
        const char* name = kind == engine::ClockKind::Real ? "real clock" : "virtual clock";
        testing::FakeCamera camera;
        camera.deviceList = {{"back", false}};
        SlowQr qr;
        qr.codes[7] = "abc";
        backends::ThreadFrameWorker worker;
        engine::World world{engine::Services{.camera = &camera, .qr = &qr, .frameWorker = &worker}};
        CameraScanner scanner;
        ASSERT_TRUE(scanner.open(world, 640, 480));
        camera.frames.push_back(platform::CameraFrame{.width = 2, .height = 2, .rgba = std::vector<std::uint8_t>(16, 7)});
        bool waited = false;
        world.create("user").start(fireAfter(1, waited));
        std::vector<std::string> found;
        engine::VirtualClock virtualClock(world);
        engine::FramePacer pacer;
        for (int frames = 0; !waited && frames < 100000; ++frames) {
            if (kind == engine::ClockKind::Virtual) {
                virtualClock.frame();
            } else {
                world.step(1.f / 60);
                pacer.sleepUntilNextFrame();
            }
            if (!waited) scanner.scanStep(nullptr, [&](const std::string& t) { found.push_back(t); });
        }
        EXPECT_TRUE(waited) << name;
        EXPECT_EQ(found, (std::vector<std::string>{"abc"})) << name;
    }
}

}  // namespace
}  // namespace kest::trigger
