// The redeem screen in the window: the camera's preview fills the view, and the confirmation
// question and its control are drawn over it once a payable gift code was read.
#include <gtest/gtest.h>

#include "board_fixture.hpp"
#include "drawn_screenshot.hpp"
#include "flow/game_manager.hpp"
#include "png_probe.hpp"
#include "scenes/redeem_scene.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"

namespace kest::testing {
namespace {

class RedeemScreenTest : public ::testing::Test, protected FakePlatform {
protected:
    engine::World world{services(), settings()};
};

TEST_F(RedeemScreenTest, TheConfirmationIsDrawnOverThePreview) {
    chooseVideo(false);
    system.shipped = KEST_SOURCE_DIR "/data";
    prefs.values["COOKIE"] = "laravel_session=abc";
    camera.deviceList = {{"back", false}};
    qr.codes[40] = R"({"giftName":"珍珠奶茶","giftPoints":"2.5","storeAddress":"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"})";
    world.registerScene("Redeem", scenes::buildRedeemScene);
    flow::GameManager::Instance(world);
    world.step(1.f / 60);
    world.loadSceneNow("Redeem");
    auto window = render::SceneWindow::open(world, {});
    ASSERT_TRUE(window);
    runFrames(world, *window, 2);
    http.answer(http.pending("getBalance")->id, FakeHttp::ok(R"({"retCode":0,"response":"ok","data":{"balance":"10"}})"));
    runFrames(world, *window, 2);
    platform::CameraFrame frame{.width = 64, .height = 48, .rgba = std::vector<std::uint8_t>(64 * 48 * 4, 40)};
    for (std::size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;  // an opaque grey scene
    camera.frames.push_back(frame);
    runFrames(world, *window, 5);
    ASSERT_TRUE(world.find("confirmBtn")->activeSelf());
    auto png = screenshotOfNextFrame(world, *window, "redeem_confirm.png", {"msgText", "confirmBtn"});
    ASSERT_TRUE(png);
    const Rgb preview{40, 40, 40};
    auto inkIn = [&](engine::UiRect r) {
        return png->inkPixels({int(r.x * kViewWidth), int(r.y * kViewHeight), int(r.w * kViewWidth), int(r.h * kViewHeight)},
                              preview);
    };
    EXPECT_GT(inkIn(world.find("msgText")->get<engine::Text>()->rect), 150);
    EXPECT_GT(inkIn(world.find("confirmBtn")->get<engine::Button>()->rect), 2000);
    EXPECT_LT(inkIn({0.3f, 0.4f, 0.4f, 0.1f}), 50);  // the grey preview shows through in the middle
}

}  // namespace
}  // namespace kest::testing
