// The redeem screen: the balance query once the camera runs, the reading and judging of gift
// codes, the confirmation and its payment, presses while it is undecided, a payment left
// undecided by an earlier visit, and the way back.
#include <gtest/gtest.h>

#include "reward/redeem_handler.hpp"
#include "reward_fixture.hpp"
#include "scenes/redeem_scene.hpp"
#include "support/keys.hpp"

namespace kest::testing {
namespace {

// Plays a customer at the redeem screen with a faked camera, QR decoder, chain client and outbox.
// open() loads the screen, show() holds a gift code before the camera, balanceIs() answers the
// balance query and press() confirms; a test then waits for each chain call with waitingFor() and
// finishes it by hand. That order matters, since a call can be finished only while the fake awaits
// it. What ends up in the message text, the confirm button, the list of orders and the outbox
// tells whether a gift was paid once, not at all, or is still undecided.
constexpr const char* kStore = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
// Serves both as the result of a signing and as the content of a payment left in the outbox.
const platform::SignedTransfer kSigned{.txHash = "0x" + std::string(64, 'b'), .raw = "0xf86c0a"};

// Joined as plain text without escaping, so the arguments must not contain quotes. The price is a
// JSON string, not a number.
std::string gift(const std::string& points, const std::string& store = kStore) {
    return R"({"giftName":"珍珠奶茶","giftPoints":")" + points + R"(","storeAddress":")" + store + R"(","giftPicture":""})";
}

// The redeem screen of activity 1, whose chain is "http://chain/", with a back camera whose
// frames show the code indexed by their first byte.
class RedeemTest : public RewardTest {
protected:
    FakeCamera camera;
    FakeQr qr;

    RedeemTest() {
        // The devices are in place before any scene is loaded, because the screen starts its
        // camera as it opens.
        world.services().camera = &camera;
        world.services().qr = &qr;
        camera.deviceList = {{"back", false}};
        gm.actInfo.emplace().act_point_server = "http://chain/";
        world.registerScene("Redeem", scenes::buildRedeemScene);
        // An empty scene under this name is enough to observe that the screen was left.
        world.registerScene("UserInfo", [](engine::World&) {});
    }
    // The returned handler belongs to the loaded scene and must not be used after another scene is
    // loaded.
    reward::RedeemHandler& open() {
        world.loadSceneNow("Redeem");
        world.step(1.f / 60);
        return *world.find("RedeemHandler")->get<reward::RedeemHandler>();
    }
    // Shows the camera a code for one frame, and steps the frame in which its decode comes back.
    void show(const std::string& code) {
        // The number ties code and picture together: the frame is 2 * 2 pixels of 4 bytes, all 16
        // of them 9, and the decoder looks up its code by that byte. Each call replaces the code
        // before it.
        qr.codes[9] = code;
        platform::CameraFrame frame{.width = 2, .height = 2, .rgba = std::vector<std::uint8_t>(16, 9)};
        camera.frames.push_back(frame);
        world.stepFrames(2);
    }
    void balanceIs(const std::string& balance) {
        answer("getBalance", FakeHttp::ok(R"({"retCode":0,"response":"ok","data":{"balance":")" + balance + "\"}}"));
    }
    bool confirmShown() { return world.find("confirmBtn")->activeSelf(); }
    // Calls the handler directly, so it does not check that the button is visible; tests assert
    // that themselves.
    void press() {
        world.find("confirmBtn")->get<engine::Button>()->onClick();
        world.step(1.f / 60);
    }
    // Frames of half a second, past any pause, until the fake waits for an answer to `method`.
    bool waitingFor(const std::string& method) {
        // Gives up after 120 frames, a simulated minute, and returns false so that a missing call
        // fails the test instead of hanging it.
        for (int i = 0; i < 120 && !ethereum.awaiting(method); ++i) world.step(0.5f);
        return ethereum.awaiting(method);
    }
};

TEST_F(RedeemTest, BalanceIsQueriedWithoutActivityOnceTheCameraRuns) {
    open();
    auto* query = http.pending("getBalance");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->request.url, "http://s/api/app/v1/getBalance?account=" + address());
    EXPECT_TRUE(log.has("wallet address: " + address()));
    EXPECT_EQ(camera.started, "back");
}

TEST_F(RedeemTest, WithoutACameraNothingElseHappens) {
    // Must come before open(), which looks for a camera.
    camera.deviceList.clear();
    open();
    EXPECT_EQ(http.countSent("getBalance"), 0);
    EXPECT_TRUE(log.has("No camera detected"));
}

TEST_F(RedeemTest, PriceMustBeStrictlyBelowTheBalanceAndAnEarlyCodeIsJudgedAgain) {
    auto& screen = open();
    show(gift("10"));  // before the balance: judged against 0
    EXPECT_EQ(text("msgText"), "兌換 珍珠奶茶\n需要 10 ZEL\n您只有 0");
    balanceIs("10");
    // A price of 10 against a balance of 10 is refused: equal is not enough. The same code is
    // shown again because the first judgement used a balance of 0.
    show(gift("10"));
    EXPECT_EQ(text("msgText"), "兌換 珍珠奶茶\n需要 10 ZEL\n您只有 10");
    EXPECT_FALSE(confirmShown());
    // While flag is true the screen goes on reading codes; an accepted gift sets it to false and
    // stops the camera.
    EXPECT_TRUE(screen.flag);

    // Written straight into the handler, as the one balance query has been answered already.
    screen.balance = "10.5";
    show(gift("10"));
    EXPECT_EQ(text("msgText"), "您確認要用 10 ZEL兌換\n珍珠奶茶 ?");
    EXPECT_TRUE(confirmShown());
    EXPECT_FALSE(screen.flag);
    EXPECT_FALSE(camera.playing);
}

TEST_F(RedeemTest, TextsThatAreNoGiftRecordAreLoggedSaidAndScanningGoesOn) {
    auto& screen = open();
    balanceIs("100");
    // The first record lacks its store address. The price -1 can be read as a number but is no
    // price, and the last one is a tenth of a base unit, which no transfer can carry.
    struct Case {
        std::string code, logged;
    } cases[] = {
        {R"({"giftName":"茶","giftPoints":"1"})", "Decoder TEXT FROM QR: {\"giftName\":\"茶\",\"giftPoints\":\"1\"} Not Matching!"},
        {"KEST-DEMO-0003", "not JSON"},
        {gift("1e3"), "is not an amount of tokens"},
        {gift("-1"), "is not an amount of tokens"},
        {gift("0.0000000000000000001"), "is not an amount of tokens"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each row must produce its own line; one left from the row before would hide a missing
        // one.
        log.clear();
        show(c.code);
        EXPECT_NE(log.all().find(c.logged), std::string::npos) << log.all();
        EXPECT_EQ(text("msgText"), "這不是兌換獎品的 QR Code\n請掃描商店的兌換碼");
        EXPECT_TRUE(screen.flag);
        EXPECT_FALSE(confirmShown());
    }
}

TEST_F(RedeemTest, ConfirmPaysThePriceOnceToTheStoreAndAPressMeanwhileJoinsThePayment) {
    open();
    balanceIs("20");
    show(gift("2.5"));
    press();
    EXPECT_EQ(text("msgText"), "ZEL 處理中...");
    // The button stays visible while signing, so a second press is possible and must not create a
    // second order.
    press();  // while it is being signed
    ASSERT_EQ(ethereum.orders.size(), 1u);
    EXPECT_EQ(ethereum.orders[0].rpcUrl, "http://chain/");
    EXPECT_EQ(ethereum.orders[0].toAddress, kStore);
    // 2.5 * 10^18 as a whole number, without the fraction digit that readPointAmount keeps.
    EXPECT_EQ(ethereum.orders[0].amountWei, "2500000000000000000");
    EXPECT_TRUE(confirmShown());

    ethereum.finishSign(kSigned);
    ASSERT_TRUE(waitingFor("sendRaw"));
    EXPECT_EQ(text("msgText"), "已送出，等待確認…\n珍珠奶茶");
    // After a lost answer the transfer may have arrived, so the next step is a look-up and not
    // another send.
    ethereum.finishSend({platform::SendResult::Outcome::Unknown, "Connection reset by peer"});
    ASSERT_TRUE(waitingFor("lookUp"));
    ethereum.finishLookUp({platform::TransactionLookUp::State::NoAnswer, "502 Bad Gateway"});
    world.step(1.f / 60);
    EXPECT_EQ(text("msgText"), "已送出，等待確認…\n暫時查不到付款結果，會自動再查詢，不會重複扣款");
    // Neither the missing answer nor this press may start a new transfer; the payment goes on
    // being looked up.
    press();  // the same gift while its payment is undecided
    EXPECT_EQ(ethereum.orders.size(), 1u);
    ASSERT_TRUE(waitingFor("lookUp"));
    ethereum.finishLookUp({platform::TransactionLookUp::State::Succeeded});
    world.stepFrames(2);
    EXPECT_EQ(text("msgText"), "兌換成功，您可領取\n珍珠奶茶");
    EXPECT_FALSE(confirmShown());
    EXPECT_EQ(ethereum.count("sendRaw"), 1);
    // The entry leaves the outbox once the payment has a definite end.
    EXPECT_TRUE(outbox.stored.empty());
}

TEST_F(RedeemTest, HowAPaymentEndsIsShownAndOnlyASuccessHidesTheControl) {
    using platform::SendResult;
    using Found = platform::TransactionLookUp::State;
    struct Case {
        const char* name;
        std::string storeError;  // the outbox's, when it cannot record
        // An empty optional means the payment ends before that step: a refused send needs no
        // receipt, and a failed record leads to no send.
        std::optional<SendResult> sent;
        std::optional<Found> mined;
        std::string shown;
        bool confirmStays;
    } cases[] = {
        {"mined", "", SendResult{SendResult::Outcome::Accepted}, Found::Succeeded, "兌換成功，您可領取\n珍珠奶茶", false},
        {"refused", "", SendResult{SendResult::Outcome::Refused, "insufficient funds for gas * price + value"}, std::nullopt,
         "兌換失敗，請呼叫技術支援\ninsufficient funds for gas * price + value", true},
        {"status 0", "", SendResult{SendResult::Outcome::Accepted}, Found::Reverted,
         "兌換失敗，請呼叫技術支援\nmined, but it paid nothing (status 0x0)", true},
        {"disk full", "database or disk is full", std::nullopt, std::nullopt,
         "這台裝置無法記錄付款，所以沒有付款\n請確認儲存空間後再試一次", true},
    };
    open();
    balanceIs("20");
    show(gift("2.5"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row before the press, so that the full disk of one row cannot leak
        // into another.
        outbox.failWith = c.storeError;
        press();
        ASSERT_TRUE(waitingFor("sign"));
        ethereum.finishSign(kSigned);
        if (c.sent) {
            ASSERT_TRUE(waitingFor("sendRaw"));
            ethereum.finishSend(*c.sent);
        }
        if (c.mined) {
            ASSERT_TRUE(waitingFor("receipt"));
            // The note is passed for a success as well, where the expected message shows nothing
            // of it.
            ethereum.finishLookUp({*c.mined, "status 0x0"});
        }
        world.stepFrames(3);
        EXPECT_EQ(text("msgText"), c.shown);
        EXPECT_EQ(confirmShown(), c.confirmStays);
        // Success has hidden the button, and the following rows press it again without scanning.
        if (!c.confirmStays) world.find("confirmBtn")->setActive(true);  // as a new scan would
    }
    // One signing for each row: a failed payment may be tried again, and the row with the full
    // disk signs before the record fails.
    EXPECT_EQ(ethereum.count("sign"), 4);  // a new transfer only after each definite end
}

// The client refuses the wrong chain inside signing (see the chain tests); here, what the screen
// makes of that refusal: nothing recorded, nothing sent, and the reason in plain words.
TEST_F(RedeemTest, ANodeOnAnotherChainThanTheSettingIsRefusedAndTheScreenSaysSo) {
    // Set before the press, since the order carries the expected chain id to the client.
    world.settings().chainId = 1337;
    open();
    balanceIs("20");
    show(gift("2.5"));
    press();
    ASSERT_TRUE(waitingFor("sign"));
    ASSERT_EQ(ethereum.orders.size(), 1u);
    EXPECT_EQ(ethereum.orders[0].expectedChainId, 1337u);
    const std::string refusal =
        std::string(platform::kWrongChain) + "the node at http://chain/ answers chain id 1, the settings expect 1337; nothing is signed";
    // The error begins with the shared wrong-chain prefix. The log gets it in full, while the
    // screen shows a fixed text of its own.
    ethereum.finishSign({.error = refusal});
    world.stepFrames(3);
    EXPECT_EQ(text("msgText"), "區塊鏈設定不符，無法兌換，請呼叫技術支援\n沒有付款");
    EXPECT_TRUE(confirmShown());
    EXPECT_EQ(ethereum.count("sendRaw"), 0);
    EXPECT_TRUE(outbox.stored.empty());
    EXPECT_TRUE(log.has("wallet: " + refusal));
}

TEST_F(RedeemTest, APaymentLeftUndecidedIsTrackedAsTheScreenOpensAndNoCodeAsksForTheGiftAgain) {
    // Has the form of an entry from an earlier visit: the signed bytes as body, the hash as note,
    // and a group made of store, gift name and price. It must be there before the screen opens.
    outbox.add({.endpoint = "eth_sendRawTransaction", .url = "http://chain/", .body = kSigned.raw,
                .group = std::string("gift ") + kStore + " 珍珠奶茶 2.5", .state = platform::WriteState::Sending,
                .note = kSigned.txHash});
    open();
    // The recorded hash is looked up first; nothing is signed or sent again.
    ASSERT_TRUE(waitingFor("lookUp"));
    EXPECT_EQ(ethereum.calls.back().argument, kSigned.txHash);
    EXPECT_EQ(text("msgText"), "已送出，等待確認…\n珍珠奶茶");
    ethereum.finishLookUp({platform::TransactionLookUp::State::Pending});
    balanceIs("20");
    // The code names the same store, gift and price as the entry, so the screen reports on that
    // payment instead of asking for confirmation.
    show(gift("2.5"));
    EXPECT_EQ(text("msgText"), "已送出，等待確認…\n付款還在區塊鏈上處理，會自動繼續確認");
    EXPECT_FALSE(confirmShown());

    ASSERT_TRUE(waitingFor("lookUp"));
    ethereum.finishLookUp({platform::TransactionLookUp::State::Succeeded});
    world.stepFrames(2);
    EXPECT_EQ(text("msgText"), "兌換成功，您可領取\n珍珠奶茶");
    // A sum of zero shows that neither call was made, as neither count can be negative.
    EXPECT_EQ(ethereum.count("sign") + ethereum.count("sendRaw"), 0);
    EXPECT_TRUE(outbox.stored.empty());
    // Even after success the same gift is not offered again on this visit.
    show(gift("2.5"));
    EXPECT_EQ(text("msgText"), "兌換成功，您可領取\n珍珠奶茶");
    EXPECT_FALSE(confirmShown());
}

TEST_F(RedeemTest, TheKeyboardConfirmsTheGiftAndEscapeGoesBack) {
    open();
    balanceIs("20");
    show(gift("2.5"));
    ASSERT_TRUE(confirmShown());
    // The limit of ten presses ends the search if the button cannot be reached by Tab; the
    // assertion after it then reports that.
    for (int i = 0; i < 10 && focusedName(world) != "confirmBtn"; ++i) pressKeys(world, {{engine::Key::Tab}});
    ASSERT_EQ(focusedName(world), "confirmBtn");
    pressKeys(world, {{engine::Key::Enter}});
    world.step(1.f / 60);
    ASSERT_EQ(ethereum.orders.size(), 1u);
    EXPECT_EQ(ethereum.orders[0].amountWei, "2500000000000000000");
    // Leaving works while the transfer is still waiting to be signed.
    pressKeys(world, {{engine::Key::Escape}});
    world.stepFrames(2);
    EXPECT_EQ(world.sceneName(), "UserInfo");
}

TEST_F(RedeemTest, BackLeadsToTheMemberScreen) {
    open();
    world.find("Back")->get<engine::Button>()->onClick();
    world.stepFrames(3);
    EXPECT_EQ(world.sceneName(), "UserInfo");
    // Leaving through the button also has to stop the camera, which open() started.
    EXPECT_FALSE(camera.playing);
}

}  // namespace
}  // namespace kest::testing
