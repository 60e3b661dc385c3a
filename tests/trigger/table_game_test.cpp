// The table game screen with a fake camera and a fake QR writer and reader.
#include <gtest/gtest.h>

#include "scenes/table_game_scene.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"
#include "trigger/table_game_manager.hpp"

namespace kest::trigger {
namespace {

// Runs the table game scene in a world whose camera, QR coder and frame worker are fakes, so a
// frame arrives or a background decode runs when a test says so. The tests press buttons by object
// name, queue camera frames and step the world, then read the outcome from the scene's objects,
// the log and the fakes' counters. open() has to come first, because the other helpers look up
// objects that exist once the scene is loaded.
class TableGameTest : public ::testing::Test, protected testing::FakePlatform {
protected:
    testing::LogCapture log;
    // The fakes belong to the base class, so they exist before services() is called here. The log
    // capture is declared earlier for the same reason: it hears the world's construction and
    // outlives its destruction.
    engine::World world{services(), wideScreen()};

    // Static, since it runs while the world member is still being initialised. The portrait size
    // makes width and height fractions differ, which the square's check relies on.
    static engine::Settings wideScreen() {
        auto s = settings();
        s.screenWidth = 1080;
        s.screenHeight = 1920;
        return s;
    }
    // The camera list is filled before the scene loads, and one frame is stepped so that the tests
    // meet a screen that has already started.
    TableGameManager& open() {
        camera.deviceList = {{"back", false}};
        world.registerScene("TableGame", scenes::buildTableGameScene);
        world.loadSceneNow("TableGame");
        world.step(1.f / 60);
        return *world.findBehaviour<TableGameManager>();
    }
    void press(const char* name) {
        world.find(name)->get<engine::Button>()->onClick();
        world.step(1.f / 60);
    }
    engine::Image& view() { return *world.find("GameView")->get<engine::Image>(); }
    std::string roleLine() { return world.find("GameText")->get<engine::Text>()->text; }
    std::string caption() { return world.find("QRText")->get<engine::Text>()->text; }
    // A 4 by 4 RGBA frame takes 64 bytes. The fake reader uses the first byte as the key into
    // qr.codes, so a key without an entry there is a picture without a code.
    void showCode(std::uint8_t key) {
        platform::CameraFrame f{.width = 4, .height = 4, .rgba = std::vector<std::uint8_t>(64, 0)};
        f.rgba[0] = key;
        camera.frames.push_back(f);
    }
};

TEST_F(TableGameTest, OpensAsHostWithAFreshCodeDrawnCrispOverAScreenWideSquare) {
    auto& game = open();
    EXPECT_EQ(game.gameRole, 0);
    EXPECT_EQ(roleLine(), "您現在是關主\n請邀請玩家加入");
    ASSERT_EQ(qr.encoded.size(), 1u);
    EXPECT_EQ(qr.encoded[0].size(), 36u);
    EXPECT_TRUE(log.has("Select New Game"));
    EXPECT_FALSE(world.find("NewGame")->activeSelf());
    EXPECT_TRUE(world.find("JoinGame")->activeSelf());
    ASSERT_TRUE(view().picture);
    EXPECT_EQ(view().picture->width, 256);
    EXPECT_EQ(view().scaling, engine::Scaling::Nearest);
    EXPECT_FLOAT_EQ(game.screenRect.w, 1080);
    EXPECT_FLOAT_EQ(game.screenRect.h, 1080);
    // The view's rect is in fractions of the screen while screenRect is in pixels: 1080 of 1920
    // rows is 0.5625.
    EXPECT_FLOAT_EQ(view().rect.w, 1.f);
    EXPECT_FLOAT_EQ(view().rect.h, 1080.f / 1920.f);
    EXPECT_FALSE(camera.playing) << "the host's camera stays off";
}

TEST_F(TableGameTest, ThePlayerDecodesEachNewFrameOnceOnTheWorkerLogsTheCodeAndAHostAgainGetsANewCode) {
    open();
    qr.codes[9] = "host-id";
    press("JoinGame");
    EXPECT_EQ(roleLine(), "您現在是玩家\n請找關主加入遊戲");
    EXPECT_TRUE(log.has("Select Join Game"));
    EXPECT_TRUE(camera.playing);
    EXPECT_EQ(camera.started, "") << "the default camera";
    EXPECT_EQ(camera.requestedWidth, 1080);
    EXPECT_EQ(camera.requestedHeight, 1080);

    // Holding the worker's jobs back separates showing from decoding: the view already has the
    // 4-pixel camera picture while the only job still waits.
    frameWorker.runAtOnce = false;
    showCode(9);
    world.stepFrames(3);
    EXPECT_EQ(view().picture->width, 4);
    EXPECT_EQ(qr.decodes, 0) << "the frame thread never decodes";
    EXPECT_EQ(frameWorker.jobs, 1);
    frameWorker.runWaiting();
    world.stepFrames(2);  // the text comes back through the hand-over queue
    EXPECT_TRUE(log.has("host-id"));
    EXPECT_EQ(caption(), "已讀取關主的代碼：\nhost-id") << "the player sees whose code was read";

    frameWorker.runAtOnce = true;
    world.setGuiPass([&] { world.runGuiHooks(); world.runGuiHooks(); });  // a renderer that passes twice
    // Three of these six steps bring a new frame, which with the earlier frame of key 9 makes the
    // four delivered. Key 1 has no entry, so these decodes find no text.
    for (bool newFrame : {true, false, false, true, true, false}) {
        if (newFrame) showCode(1);
        world.step(1.f / 60);
    }
    EXPECT_EQ(camera.delivered, 4);
    EXPECT_EQ(qr.decodes, camera.delivered) << "each new frame once, however many passes a frame has";
    EXPECT_EQ(frameWorker.jobs, camera.delivered);

    press("NewGame");
    EXPECT_FALSE(camera.playing);
    EXPECT_EQ(caption(), "");
    ASSERT_EQ(qr.encoded.size(), 2u);
    EXPECT_NE(qr.encoded[0], qr.encoded[1]);
}

TEST_F(TableGameTest, ACodeReadAfterThePlayerBecameHostIsNotShown) {
    open();
    qr.codes[9] = "host-id";
    press("JoinGame");
    frameWorker.runAtOnce = false;
    showCode(9);
    // This step hands the frame to the held worker while the role is still player. The role
    // changes before the job runs, so the decode is counted but its text must be dropped on
    // return.
    world.step(1.f / 60);
    press("NewGame");
    frameWorker.runWaiting();
    world.stepFrames(3);
    EXPECT_EQ(qr.decodes, 1);
    EXPECT_FALSE(log.has("host-id"));
    EXPECT_EQ(caption(), "");
    EXPECT_FALSE(world.ioPending()) << "the forgotten decode let the clock go";
}

TEST_F(TableGameTest, WithoutPermissionThePlayerSeesAndCapturesNothing) {
    camera.permission = false;
    open();
    press("JoinGame");
    // A frame is queued all the same, so the zero decodes below cannot come from a camera with
    // nothing to give.
    showCode(9);
    world.stepFrames(3);
    EXPECT_FALSE(camera.playing);
    EXPECT_FALSE(view().enabled);
    EXPECT_EQ(qr.decodes, 0);
}

TEST_F(TableGameTest, LeavingTheScreenStopsTheCamera) {
    open();
    press("JoinGame");
    // An empty scene is enough here, as only the unloading of the table game matters.
    world.registerScene("hexMain", [](engine::World&) {});
    world.loadSceneNow("hexMain");
    EXPECT_FALSE(camera.playing);
}

}  // namespace
}  // namespace kest::trigger
