// The member screen in the window: badge, counters, the address and the balance all carry
// ink where the scene puts them, read back from a screenshot.
#include <gtest/gtest.h>

#include "board_fixture.hpp"
#include "drawn_screenshot.hpp"
#include "flow/game_manager.hpp"
#include "net/record_writer.hpp"
#include "png_probe.hpp"
#include "scenes/user_info_scene.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"

namespace kest::testing {
namespace {

// Brings up the member screen on faked HTTP answers, takes a screenshot and counts the pixels that
// differ from the background inside the rects of the scene's own objects. The stored cookie and id
// are set before the GameManager is created, and the scene is loaded before any answer is given.
// The member answer comes first and the balance answer second, with frames between them so that
// the screen can react to each.
class UserInfoScreenTest : public ::testing::Test, protected FakePlatform {
protected:
    engine::World world{services(), settings()};
    // The assertion leaves only this helper when no matching request is pending; the test itself
    // runs on and fails later as well.
    void answer(const std::string& part, std::string body) {
        auto* sent = http.pending(part);
        ASSERT_NE(sent, nullptr) << part;
        http.answer(sent->id, FakeHttp::ok(std::move(body)));
    }
};

TEST_F(UserInfoScreenTest, BadgeCountersAddressAndBalanceAreDrawn) {
    chooseVideo(false);
    system.shipped = KEST_SOURCE_DIR "/data";
    prefs.values["COOKIE"] = "laravel_session=abc";
    prefs.values["fbid"] = "1000123";
    world.registerScene("UserInfo", scenes::buildUserInfoScene);
    auto& gm = flow::GameManager::Instance(world);
    world.step(1.f / 60);
    gm.actInfo.emplace().act_name = "城市探索";
    world.loadSceneNow("UserInfo");
    auto window = render::SceneWindow::open(world, {});
    ASSERT_TRUE(window);
    runFrames(world, *window, 2);
    net::SvrMemberInfo member;
    // Level 3 decides which badge is measured below, the object named level3.
    member.data.level = {.name = "城市行者", .level = 3};
    member.data.tags.gold = 7;
    member.data.tags.silver = 2;
    member.data.mbrInfo = R"({"actId":1,"data":{"username":"陳小明","cellphone":"","group":"藍隊"}})";
    answer("getMemActInfo", net::writeRecord(member));
    runFrames(world, *window, 10);
    answer("getBalance", R"({"retCode":0,"response":"ok","data":{"balance":"12.5"}})");
    runFrames(world, *window, 10);
    auto png = screenshotOfNextFrame(world, *window, "user_info.png", {"activity", "userInfo", "userAddress", "gotPoint", "addressCopy"});
    ASSERT_TRUE(png);
    // The colour is given in parts of one and scaled to bytes, about 20, 31 and 56.
    const Rgb background{0.08 * 255, 0.12 * 255, 0.22 * 255};
    // Rects are fractions of the view, so they are multiplied up to whole pixels before the count.
    auto inkIn = [&](engine::UiRect r) {
        return png->inkPixels({int(r.x * kViewWidth), int(r.y * kViewHeight), int(r.w * kViewWidth), int(r.h * kViewHeight)},
                              background);
    };
    // A badge fills much of its rect, hence a far higher threshold than for a line of text.
    EXPECT_GT(inkIn(world.find("level3")->get<engine::Image>()->rect), 8000);
    for (const char* name : {"activity", "userInfo", "userAddress", "gotPoint"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(inkIn(world.find(name)->get<engine::Text>()->rect), 150);
    }
    // This one is an InputField, so the loop over Text components cannot cover it.
    EXPECT_GT(inkIn(world.find("addressCopy")->get<engine::InputField>()->rect), 150);
}

}  // namespace
}  // namespace kest::testing
