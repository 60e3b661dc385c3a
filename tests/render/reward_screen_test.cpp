// The result screen in the window: a level-up with its texts, stars, the new badge and the
// fireworks, read back from a screenshot.
#include <gtest/gtest.h>

#include "board_fixture.hpp"
#include "drawn_screenshot.hpp"
#include "flow/game_manager.hpp"
#include "net/record_writer.hpp"
#include "png_probe.hpp"
#include "scenes/reward_scene.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"

namespace kest::testing {
namespace {

class RewardScreenTest : public ::testing::Test, protected FakePlatform {
protected:
    engine::World world{services(), settings()};

    void SetUp() override {
        chooseVideo(false);
        system.shipped = KEST_SOURCE_DIR "/data";
        prefs.values["COOKIE"] = "laravel_session=abc";
        world.registerScene("Reward", scenes::buildRewardScene);
        auto& gm = flow::GameManager::Instance(world);
        world.step(1.f / 60);
        gm.selectMsnId = 2;
        gm.svrMbrInfo.emplace().data.level.level = 1;
        auto& msn = gm.msnInfo.emplace();
        msn.reward.push_back({"point", {.point = "2.5"}});
        msn.reward.push_back({"text", {.content = "你是城市通！"}});
        msn.reward.push_back({"url", {.url = "https://example.com/more"}});
    }

    void answer(const std::string& part, std::string body) {
        auto* sent = http.pending(part);
        ASSERT_NE(sent, nullptr) << part;
        http.answer(sent->id, FakeHttp::ok(std::move(body)));
    }
};

TEST_F(RewardScreenTest, ALevelUpShowsItsTextsStarsBadgeAndFireworks) {
    world.loadSceneNow("Reward");
    auto window = render::SceneWindow::open(world, {});
    ASSERT_TRUE(window);
    runFrames(world, *window, 2);
    answer("sendRewards", R"({"retCode":0,"data":{"transaction_id":"0x1"}})");
    runFrames(world, *window, 2);  // the end leaves once the payout is answered
    answer("endMsn", "{}");
    runFrames(world, *window, 2);
    net::SvrMemberInfo member;
    member.data.level = {.name = "城市行者", .level = 2};
    member.data.tags.gold = 6;
    answer("getMemActInfo", net::writeRecord(member));
    runFrames(world, *window, 150);  // the stars are out, the new badge is home, fireworks burst
    auto png = screenshotOfNextFrame(world, *window, "reward_level_up.png", {"Content", "SumPoint", "levelText", "moreInfo"});
    ASSERT_TRUE(png);
    const Rgb background{0.12 * 255, 0.08 * 255, 0.2 * 255};
    auto inkIn = [&](engine::UiRect r) {
        return png->inkPixels({int(r.x * kViewWidth), int(r.y * kViewHeight), int(r.w * kViewWidth), int(r.h * kViewHeight)},
                              background);
    };
    for (const char* name : {"Content", "SumPoint", "levelText", "moreInfo"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(inkIn(world.find(name)->get<engine::Text>()->rect), 150);
    }
    // The stars stand in a row above the badge, which sits in the middle of the view.
    for (const char* name : {"star1", "star2", "star3"}) {
        SCOPED_TRACE(name);
        auto at = onScreen(world.find(name)->position());
        Rgb star = png->meanAround(int(at.x), int(at.y), 4);
        EXPECT_GT(star.r, 200);
        EXPECT_GT(star.g, 150);
        EXPECT_LT(star.b, 160);
    }
    auto badge = onScreen(world.find("level2")->position());
    EXPECT_GT(png->inkPixels({int(badge.x) - 60, int(badge.y) - 60, 120, 120}, background), 8000);
    EXPECT_GT(window->liveParticles(), 0u);
}

}  // namespace
}  // namespace kest::testing
