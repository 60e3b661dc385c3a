// The table game's player on the real frame worker: each new camera frame is decoded once, off
// the frame thread, and the host's code it read comes back to the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backends/camera/thread_frame_worker.hpp"
#include "counting_qr.hpp"
#include "engine/world.hpp"
#include "scenes/table_game_scene.hpp"
#include "support/fake_platform.hpp"

namespace kest::trigger {
namespace {

struct ThreadedTableGame : ::testing::Test, testing::FakePlatform {
    testing::CountingQr reader;
    backends::ThreadFrameWorker worker;
    engine::World world{[this] {
        auto s = services();
        s.qr = &reader;
        s.frameWorker = &worker;
        return s;
    }(), settings()};

    std::string caption() { return world.find("QRText")->get<engine::Text>()->text; }
};

TEST_F(ThreadedTableGame, DecodesEachNewFrameOnceOffTheFrameThreadAndShowsTheCodeRead) {
    camera.deviceList = {{"back", false}};
    reader.codes[9] = "host-id";
    world.registerScene("TableGame", scenes::buildTableGameScene);
    world.loadSceneNow("TableGame");
    world.step(1.f / 60);
    world.find("JoinGame")->get<engine::Button>()->onClick();
    world.step(1.f / 60);

    const std::uint8_t feed[] = {1, 9, 1, 9};  // 9 shows the host's code
    for (std::uint8_t red : feed) {
        platform::CameraFrame f{.width = 2, .height = 2, .rgba = std::vector<std::uint8_t>(16, 0)};
        f.rgba[0] = red;
        camera.frames.push_back(std::move(f));
        world.step(1.f / 60);
        ASSERT_TRUE(reader.waitForDecodes(std::size_t(camera.delivered)));
        world.step(1.f / 60);  // a frame without a new one decodes nothing
    }
    // A bound keeps a lost text from hanging the test.
    for (int i = 0; i < 10000 && caption().empty(); ++i) {
        world.step(1.f / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(caption(), "已讀取關主的代碼：\nhost-id");
    const auto threads = reader.decodeThreads();
    EXPECT_EQ(camera.delivered, 4);
    EXPECT_EQ(threads.size(), std::size_t(camera.delivered));
    for (const auto& id : threads) EXPECT_NE(id, std::this_thread::get_id()) << "never on the frame thread";
}

}  // namespace
}  // namespace kest::trigger
