// The result screen's own code against the demo server over loopback: a mission played to
// its reward pays its tokens to the member's wallet on the local chain, ends the mission and
// shows the level.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "backends/curl/curl_http.hpp"
#include "backends/eth/eth_client.hpp"
#include "child_process.hpp"
#include "demo_server.hpp"
#include "loopback_world.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "reward/wallet.hpp"
#include "scenes/scenes.hpp"
#include "support/fake_http.hpp"
#include "backends/sqlite/sqlite_outbox.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_system.hpp"

namespace kest::testing {
namespace {

class RewardLoopback : public ::testing::Test {
protected:
    ScratchDir dir;
    DemoServer server{dir};
    backends::CurlHttp http;
    FakeHttp noChain;  // the wallet's address only: no call goes to a chain
    backends::EthClient ethereum{noChain};
    FakePrefs prefs;
    backends::SqliteOutbox outbox{dir.path() / "client" / "outbox.db"};
    FakeSystem system;
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        ASSERT_TRUE(server.ready());
        system.shipped = KEST_SOURCE_DIR "/data";
        // A new member each run, so a new wallet: balances live on the chain, which outlasts a test.
        const std::string fbId = std::to_string(std::random_device{}());
        prefs.values["fbid"] = fbId;
        prefs.values["COOKIE"] = signInAt(server, fbId);
        world = std::make_unique<engine::World>(engine::Services{.http = &http, .prefs = &prefs, .system = &system, .ethereum = &ethereum, .outbox = &outbox},
                                                engine::Settings{.server = server.base(), .version = "1.0"});
        scenes::registerScenes(*world);
    }

    bool runUntil(const std::function<bool()>& done, double limitSeconds = 20) {
        return runInRealTime(*world, done, limitSeconds);
    }

    std::string text(const char* object) {
        auto* o = world->find(object);
        return o ? o->get<engine::Text>()->text : std::string();
    }

    // The wallet's balance on the chain, in wei as a "0x" quantity.
    std::string onChain(const std::string& wallet) {
        return chainCall(server.chain(), "eth_getBalance", nlohmann::json::array({wallet, "latest"})).get<std::string>();
    }

    std::string balance(const std::string& wallet) {
        httplib::Client client(server.base().substr(0, server.base().size() - 1));
        auto answer = client.Get("/api/app/v1/getBalance?account=" + wallet + "&act_id=1", {{"COOKIE", prefs.values["COOKIE"]}});
        return answer ? answer->body : "no answer";
    }
};

TEST_F(RewardLoopback, AMissionPlayedToItsRewardPaysItsTokensAndShowsTheLevel) {
    ASSERT_FALSE(prefs.values["COOKIE"].empty());
    world->loadSceneNow("hexMain");
    world->step(1.f / 60);
    auto& gm = flow::GameManager::Instance(*world);
    gm.SelectActivity(1);
    ASSERT_TRUE(runUntil([&] { return gm.svrMbrInfo && gm.firstMsnId == 1; }));
    gm.SelectMission(2);
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Mission"; }));
    const std::string wallet = reward::walletAddress(*world);
    ASSERT_EQ(wallet.size(), 42u);
    const std::string before = balance(wallet);
    EXPECT_EQ(onChain(wallet), "0x0");

    // The quiz is answered: the keeper hands over to the result screen.
    gm.SelectReward();
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Reward"; }));
    ASSERT_TRUE(runUntil([&] { return text("SumPoint") == "您獲得 10 ZEL" && !text("levelText").empty(); }))
        << "SumPoint: " << text("SumPoint") << ", levelText: " << text("levelText");
    EXPECT_EQ(text("Content"), "你是城市通！");
    EXPECT_EQ(text("levelText"), "您只需要再完成 2 個任務 就可以升級喔！");  // gold 1 of 3
    EXPECT_TRUE(world->find("star1")->activeSelf());
    EXPECT_EQ(gm.svrMbrInfo->data.tags.gold, 1);

    EXPECT_NE(before.find("\"balance\":\"0\""), std::string::npos) << before;
    EXPECT_NE(balance(wallet).find("\"balance\":\"10\""), std::string::npos) << balance(wallet);
    // 10 ZEL are 10^19 wei on the chain.
    EXPECT_EQ(onChain(wallet), "0x8ac7230489e80000");
    EXPECT_EQ(reward::walletAddress(*world), wallet);  // the stored member record is unchanged
}

}  // namespace
}  // namespace kest::testing
