// The member and redeem screens end to end over loopback: the demo server, the local chain,
// the picture camera showing a store's gift code, the real QR reader and the outbox on disk.
// A member who has done the activity's check-in opens the member screen, goes on to redeem,
// confirms, and the store's balance on the chain grows by the price. Behind a proxy that loses
// the answer to the transfer or answers it with an HTTP error, and across a restart with the
// payment undecided, the store is still paid exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "backends/camera/picture_camera.hpp"
#include "backends/eth/bytes.hpp"
#include "backends/eth/eth_client.hpp"
#include "backends/camera/thread_frame_worker.hpp"
#include "backends/zxing/zxing_qr.hpp"
#include "chain/chain_proxy.hpp"
#include "loopback_world.hpp"
#include "reward/wallet.hpp"
#include "support/local_chain.hpp"

namespace kest::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTeaStall = "0x965e85A0cAe40a3DC3A22661680b281Eab5de57C";  // of tools/demo/qr/gift-tea.png

std::string weiOf(const std::string& chain, const std::string& address) {
    auto quantity = chainCall(chain, "eth_getBalance", {address, "latest"}).get<std::string>();
    return backends::eth::toDecimal(*backends::eth::u256FromQuantity(quantity));
}

// a - b for decimal texts of wei with a ≥ b, both below 2^128.
std::string difference(const std::string& a, const std::string& b) {
    auto parse = [](const std::string& text) {
        unsigned __int128 v = 0;
        for (char c : text) v = v * 10 + unsigned(c - '0');
        return v;
    };
    unsigned __int128 d = parse(a) - parse(b);
    std::string out;
    do out.insert(out.begin(), char('0' + int(d % 10))); while ((d /= 10) != 0);
    return out;
}

constexpr const char* kQuestion = "您確認要用 2.5 ZEL兌換\n珍珠奶茶 ?";
constexpr const char* kPaid = "兌換成功，您可領取\n珍珠奶茶";
constexpr const char* kTwoAndAHalfWithGas = "2500042000000000000";

class RedeemLoopback : public SignedInLoopback {
protected:
    backends::CurlHttp chainHttp{{.connectTimeout = 5s, .stallTimeout = 20s}};
    backends::EthClient ethereum{chainHttp};
    backends::PictureCamera camera{{.source = KEST_SOURCE_DIR "/tools/demo/qr/gift-tea.png", .framesPerSecond = 10}};
    backends::ZxingQr qr;
    backends::ThreadFrameWorker decodes;  // after the reader, so that it stops first

    void SetUp() override {
        ASSERT_TRUE(signIn(newMember()));
        startClient({.camera = &camera, .qr = &qr, .ethereum = &ethereum, .frameWorker = &decodes});
    }

    void finishCheckIn() {
        auto done = client().Post("/api/app/v1/endMsn", {{"COOKIE", prefs.values["COOKIE"]}}, "msn_id=1&completed=true&data=",
                                  "application/x-www-form-urlencoded");
        ASSERT_TRUE(done && done->status == 200);
    }
    // A funded wallet on the redeem screen of an activity whose chain is `rpcUrl`, asked to
    // confirm the tea.
    void redeemAt(const std::string& rpcUrl) {
        fundOnChain(server.chain(), reward::walletAddress(*world), "0x56bc75e2d63100000");  // 100 tokens
        openRedeemAt(rpcUrl);
        ASSERT_TRUE(runUntil([&] { return text("msgText") == kQuestion; })) << text("msgText");
    }
    void openRedeemAt(const std::string& rpcUrl) {
        auto& gm = gameManager();
        world->step(1.f / 60);
        gm.actInfo.emplace().act_point_server = rpcUrl;
        world->loadSceneNow("Redeem");
    }

    // The member's wallet, new in every test. Payments are counted from it: the stall's own
    // balance also grows with what tests running beside this one pay it.
    struct WalletState {
        std::string wei;
        std::uint64_t transactions = 0;
    };
    WalletState walletState() {
        const std::string wallet = reward::walletAddress(*world);
        const auto count = chainCall(server.chain(), "eth_getTransactionCount", {wallet, "latest"}).get<std::string>();
        return {weiOf(server.chain(), wallet), *backends::eth::toUint64(*backends::eth::u256FromQuantity(count))};
    }
    // One transfer of the price left the wallet since `before`, with the gas of a plain
    // transfer (21000 at 2 Gwei).
    void expectPaidOnce(const WalletState& before) {
        const WalletState now = walletState();
        EXPECT_EQ(now.transactions - before.transactions, 1u) << "transfers sent from the wallet";
        EXPECT_EQ(difference(before.wei, now.wei), kTwoAndAHalfWithGas);
    }
};

TEST_F(RedeemLoopback, MemberScreenThenAGiftCodeRedeemedPaysTheStoreOnTheChain) {
    finishCheckIn();
    const std::string wallet = reward::walletAddress(*world);  // a new member has no stored record
    fundOnChain(server.chain(), wallet, "0x56bc75e2d63100000");  // 100 tokens

    ASSERT_TRUE(openActivity(1, [&] { return gameManager().firstMsnId == 1 && gameManager().firstMsnDone >= 1; }));
    auto& gm = gameManager();
    gm.SelectMission(1);
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "UserInfo"; }));
    ASSERT_TRUE(runUntil([&] { return text("gotPoint") == "您目前有 100 ZEL"; })) << text("gotPoint");
    EXPECT_EQ(text("userAddress"), "錢包地址\n" + wallet);

    tap("Redeem");
    ASSERT_TRUE(runUntil([&] { return world->sceneName() == "Redeem"; }));
    ASSERT_TRUE(runUntil([&] { return text("msgText") == kQuestion; })) << text("msgText");
    const WalletState before = walletState();
    tap("confirmBtn");
    ASSERT_TRUE(runUntil([&] { return text("msgText") == kPaid; })) << text("msgText");
    EXPECT_FALSE(world->find("confirmBtn")->activeSelf());
    expectPaidOnce(before);
    EXPECT_TRUE(outbox->list().empty());
}

// The node takes the transfer; the answer never comes back, or comes as a proxy's 500 whose
// JSON error reads like a refusal. Presses while it is undecided join it; nothing says failed.
TEST_F(RedeemLoopback, ALostOrFailedAnswerToTheTransferNeitherPaysTwiceNorShowsAFailure) {
    for (auto fault : {ChainProxy::Action::PassAndDrop, ChainProxy::Action::PassAnd500}) {
        SCOPED_TRACE(int(fault));
        ChainProxy proxy(server.chain(), [fault](const std::string& method, int before) {
            return method == "eth_sendRawTransaction" && before == 0 ? fault : ChainProxy::Action::Pass;
        });
        redeemAt(proxy.url());
        const WalletState before = walletState();
        bool saidFailed = false;
        auto watch = [&](const std::function<bool()>& done) {
            return runUntil([&] {
                saidFailed |= text("msgText").starts_with("兌換失敗");
                return done();
            });
        };
        tap("confirmBtn");
        ASSERT_TRUE(watch([&] { return proxy.passed("eth_sendRawTransaction") == 1; }));
        tap("confirmBtn");  // before the client has seen what became of it
        world->step(1.f / 60);
        tap("confirmBtn");
        ASSERT_TRUE(watch([&] { return text("msgText") == kPaid; })) << text("msgText");
        EXPECT_FALSE(saidFailed);
        expectPaidOnce(before);
        EXPECT_EQ(proxy.passed("eth_sendRawTransaction"), 1);
        EXPECT_EQ(proxy.seen("eth_chainId"), 1);  // one signing
        EXPECT_TRUE(outbox->list().empty());
        restartClient();
    }
}

// The answer is lost and the node cannot be asked before the client stops. The next run shows
// the payment as undecided as the screen opens, with the gift's code in view, and once the
// node answers again the screen says paid: nothing is signed anew, the store is paid once.
TEST_F(RedeemLoopback, APaymentUndecidedWhenTheClientStopsIsTrackedAfterTheRestartAndNotPaidAgain) {
    ChainProxy proxy(server.chain(), [](const std::string& method, int) {
        if (method == "eth_sendRawTransaction") return ChainProxy::Action::PassAndDrop;
        return method == "eth_getTransactionByHash" ? ChainProxy::Action::Refuse503 : ChainProxy::Action::Pass;
    });
    redeemAt(proxy.url());
    const WalletState before = walletState();
    tap("confirmBtn");
    ASSERT_TRUE(runUntil([&] { return proxy.seen("eth_getTransactionByHash") >= 2; }));
    EXPECT_TRUE(text("msgText").starts_with("已送出，等待確認…")) << text("msgText");
    ASSERT_EQ(outbox->list().size(), 1u);
    EXPECT_EQ(outbox->list()[0].group, "gift " + std::string(kTeaStall) + " 珍珠奶茶 2.5");

    restartClient();
    const int signings = proxy.seen("eth_chainId"), lookUps = proxy.seen("eth_getTransactionByHash");
    openRedeemAt(proxy.url());
    ASSERT_TRUE(runUntil([&] { return text("msgText") == "已送出，等待確認…\n珍珠奶茶"; })) << text("msgText");
    ASSERT_TRUE(runUntil([&] { return proxy.seen("eth_getTransactionByHash") >= lookUps + 2; }));
    EXPECT_TRUE(text("msgText").starts_with("已送出，等待確認…")) << text("msgText");  // the tea in view is not asked for
    tap("confirmBtn");  // hidden: nothing happens
    proxy.setRule([](const std::string&, int) { return ChainProxy::Action::Pass; });
    ASSERT_TRUE(runUntil([&] { return text("msgText") == kPaid; })) << text("msgText");
    EXPECT_EQ(proxy.seen("eth_chainId"), signings);
    EXPECT_EQ(proxy.passed("eth_sendRawTransaction"), 1);
    expectPaidOnce(before);
    EXPECT_TRUE(outbox->list().empty());
}

}  // namespace
}  // namespace kest::testing
