// The result screen's own code against the demo server over loopback: a mission played to
// its reward pays its tokens to the member's wallet on the local chain, ends the mission and
// shows the level.
#include <gtest/gtest.h>

#include "backends/eth/eth_client.hpp"
#include "loopback_world.hpp"
#include "reward/wallet.hpp"
#include "support/fake_http.hpp"
#include "support/local_chain.hpp"

namespace kest::testing {
namespace {

class RewardLoopback : public SignedInLoopback {
protected:
    FakeHttp noChain;  // the wallet's address only: no call goes to a chain
    backends::EthClient ethereum{noChain};

    void SetUp() override {
        ASSERT_TRUE(signIn(newMember()));
        startClient({.ethereum = &ethereum});
    }

    // The wallet's balance on the chain, in wei as a "0x" quantity.
    std::string onChain(const std::string& wallet) {
        return chainCall(server.chain(), "eth_getBalance", nlohmann::json::array({wallet, "latest"})).get<std::string>();
    }

    std::string balance(const std::string& wallet) {
        auto answer = client().Get("/api/app/v1/getBalance?account=" + wallet + "&act_id=1", {{"COOKIE", prefs.values["COOKIE"]}});
        return answer ? answer->body : "no answer";
    }
};

TEST_F(RewardLoopback, AMissionPlayedToItsRewardPaysItsTokensAndShowsTheLevel) {
    ASSERT_TRUE(openActivity(1, [&] { return gameManager().svrMbrInfo && gameManager().firstMsnId == 1; }));
    auto& gm = gameManager();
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
