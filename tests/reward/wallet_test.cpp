// The wallet: key and address of the stored preferences, the balance query and transfers with
// their guard against paying twice.
#include <gtest/gtest.h>

#include "backends/eth/eth_client.hpp"
#include "engine/world.hpp"
#include "net/pref_keys.hpp"
#include "reward/wallet.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace kest;
using kest::testing::FakeHttp;
using reward::TransferOutcome;

// Keys and addresses as ethers derives them from the same texts.
TEST(WalletIdentity, KeyIsTheHexSha256AndAddressTheStandardOne) {
    kest::testing::FakeHttp unused;
    backends::EthClient ethereum(unused);
    struct Case {
        std::string password, key, address;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "0x41aD2bc63A2059f9b623533d87fe99887D794847"},
        {"1000123", "cf96b9c6696d96251c5baa63a20041df12a733be463b263cf3420bdb65ebbb9a", "0x66f85663fd970b47486f67102CF70a5f8770D983"},
        {"1000123{\"actId\":1}", "498ca2983073b323664d787911acb74809d21ec9be42bd89eb9150b66c48526c",
         "0xd012E06d19E5Cc4DeB3272df75fBe7B7Ae8716Ff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reward::PasswordEncryption(ethereum, c.password), c.key);
        EXPECT_EQ(reward::GetAddress(ethereum, c.key), c.address);
    }
    EXPECT_EQ(reward::GetAddress(ethereum, "not a key"), "");
    EXPECT_EQ(reward::GetAddress(ethereum, std::string(64, '0')), "");
}

class WalletTest : public ::testing::Test, protected kest::testing::FakePlatform {
protected:
    kest::testing::LogCapture log;
    engine::World world{services(), settings()};
    engine::SceneObject& owner = world.create("RedeemHandler");

    void step() { world.stepFrames(2); }

    // Starts a transfer as a press of the confirm control would; the outcome lands in `out`.
    void press(reward::TransferState& state, std::optional<TransferOutcome>& out, std::string amount = "2.5") {
        owner.start([](engine::World& w, reward::TransferState& s, std::optional<TransferOutcome>& o,
                       std::string a) -> engine::Task<> {
            // Texts named first: see engine/awaitables.hpp on converted arguments.
            std::string chain = "http://chain/", store = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
            o = co_await reward::TransferTransaction(w, s, chain, reward::walletKey(w), store, a);
        }(world, state, out, std::move(amount)));
    }
};

TEST_F(WalletTest, AddressFollowsTheStoredMemberRecord) {
    std::string empty = reward::walletAddress(world);
    prefs.set(net::prefkey::fbid, "1000123");
    std::string fbOnly = reward::walletAddress(world);
    prefs.set(net::prefkey::mbrInfo, R"({"actId":1})");
    std::string withRecord = reward::walletAddress(world);
    prefs.set(net::prefkey::mbrInfo, R"({"actId":2})");
    EXPECT_NE(empty, fbOnly);
    EXPECT_NE(fbOnly, withRecord);
    EXPECT_NE(withRecord, reward::walletAddress(world));
}

TEST_F(WalletTest, BalanceQueryNamesTheActivityOnlyWhenGiven) {
    prefs.set(net::prefkey::cookie, "laravel_session=abc");
    std::vector<std::optional<std::string>> got;
    for (std::optional<int> actId : {std::optional<int>(3), std::optional<int>()}) {
        owner.start([](engine::World& w, std::optional<int> id, auto& out) -> engine::Task<> {
            std::string address = "0xAbC";  // named: see engine/awaitables.hpp on converted arguments
            out.push_back(co_await reward::getAccountBalance(w, address, id));
        }(world, actId, got));
    }
    ASSERT_EQ(http.sent.size(), 2u);
    EXPECT_EQ(http.sent[0].request.url, "http://s/api/app/v1/getBalance?account=0xAbC&act_id=3");
    EXPECT_EQ(http.sent[1].request.url, "http://s/api/app/v1/getBalance?account=0xAbC");
    http.answer(http.sent[0].id, FakeHttp::ok(R"({"retCode":5,"response":"ok","data":{"balance":"12.5"}})"));
    http.answer(http.sent[1].id, FakeHttp::failure("Couldn't connect to server"));
    step();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "12.5");  // retCode is not looked at
    EXPECT_EQ(got[1], std::nullopt);
    EXPECT_TRUE(log.has("ok12.5"));
}

TEST_F(WalletTest, TransferSendsTheExactAmountAtTwoGweiAndLogsTheHash) {
    reward::TransferState state;
    std::optional<TransferOutcome> out;
    press(state, out, "0.000000000000000001");
    ASSERT_EQ(ethereum.transfers.size(), 1u);
    EXPECT_EQ(ethereum.transfers[0].rpcUrl, "http://chain/");
    EXPECT_EQ(ethereum.transfers[0].toAddress, "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    EXPECT_EQ(ethereum.transfers[0].amountWei, "1");
    EXPECT_EQ(ethereum.transfers[0].gasPriceWei, "2000000000");
    ethereum.finish({.txHash = "0xfeed"});
    step();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->kind, TransferOutcome::Kind::Submitted);
    EXPECT_TRUE(log.has("transaction submitted: 0xfeed"));
}

TEST_F(WalletTest, PressesDuringATransferAreIgnoredAndAnUnknownOutcomeIsSettledWithTheSameBytes) {
    reward::TransferState state;
    std::optional<TransferOutcome> first, second, third, fourth;
    press(state, first);
    press(state, second);
    step();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, TransferOutcome::Kind::Ignored);
    EXPECT_EQ(ethereum.transfers.size(), 1u);

    // The node may have taken it: the next press sends the same signed bytes, no new transfer.
    ethereum.finish({.error = "Timeout was reached", .txHash = "0x1", .outcomeUnknown = true, .signedTransaction = "0xf86c"});
    step();
    EXPECT_EQ(first->kind, TransferOutcome::Kind::Failed);
    EXPECT_TRUE(log.has("Error submitting tx: Timeout was reached")) << log.all();
    press(state, third);
    ASSERT_EQ(ethereum.resent.size(), 1u);
    EXPECT_EQ(ethereum.resent[0].second, "0xf86c");
    EXPECT_EQ(ethereum.transfers.size(), 1u);

    // A definite refusal leaves nothing open: the next press is a new transfer.
    ethereum.finish({.error = "nonce too low", .txHash = "0x1", .signedTransaction = "0xf86c"});
    step();
    EXPECT_EQ(third->kind, TransferOutcome::Kind::Failed);
    press(state, fourth);
    EXPECT_EQ(ethereum.transfers.size(), 2u);
}

TEST_F(WalletTest, KeyNeverReachesALogLine) {
    prefs.set(net::prefkey::fbid, "1000123");
    std::string key = reward::walletKey(world);
    reward::TransferState state;
    std::optional<TransferOutcome> out;
    press(state, out, "1e3");  // refused before anything is sent
    step();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->kind, TransferOutcome::Kind::Failed);
    EXPECT_TRUE(ethereum.transfers.empty());
    EXPECT_EQ(log.all().find(key), std::string::npos);
    EXPECT_EQ(log.all().find(key.substr(0, 16)), std::string::npos);
}

}  // namespace
