// A mission whose rewards or end wait for the server (or are unknown) says so on its tile, on
// the board and on the mission panel, until they have left or the user dismissed them.
#include "hex_fixture.hpp"
#include "net/requests.hpp"

namespace kest::testing {
namespace {

class SettlingTileTest : public HexTest {
protected:
    net::Requests& requests() { return net::Requests::Instance(world); }
    std::string countdownText(hex::HexBehaviour& t) { return t.countdown.get()->text; }
};

TEST_F(SettlingTileTest, ATileSaysItsResultsAreConfirmedUntilTheyAreSettled) {
    net::Form payout;
    payout.add("msn_id", 7);
    auto posted = requests().post({.domain = "http://s/", .endpoint = net::Endpoint::SendRewards, .form = payout,
                                   .group = net::missionGroup(7)});
    ASSERT_TRUE(posted);
    ASSERT_TRUE(http.answer(http.pending("sendRewards")->id, FakeHttp::failure("Recv failure: Connection reset by peer")));
    world.step(1.f / 60);

    auto& board = restingTile(7);
    auto& other = restingTile(8);
    EXPECT_EQ(countdownText(board), hex::HexBehaviour::kSettlingText);
    EXPECT_EQ(countdownText(other), "");
    board.SetCountDown("begin");  // the mission panel's own word waits behind it
    EXPECT_EQ(countdownText(board), hex::HexBehaviour::kSettlingText);
    EXPECT_FALSE(board.beginButton.get()->activeSelf());

    requests().forget(posted.id, "dismissed by the user");
    world.stepSeconds(0.5);
    EXPECT_TRUE(board.beginButton.get()->activeSelf()) << "the word it was given comes back";
    EXPECT_TRUE(log.has("tile of mission 7: 結果確認中 (its results wait for the server)"));
}

}  // namespace
}  // namespace kest::testing
