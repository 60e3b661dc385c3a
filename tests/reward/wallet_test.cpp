// The wallet: key and address of the stored preferences, the balance query, and payments that
// are recorded before they leave and tracked until mined, so that none is paid twice.
#include <gtest/gtest.h>

#include <variant>

#include "backends/eth/eth_client.hpp"
#include "engine/world.hpp"
#include "net/pref_keys.hpp"
#include "net/requests.hpp"
#include "reward/wallet.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace kest;
using kest::testing::FakeHttp;
using platform::SendResult;
using platform::TransactionLookUp;
using reward::PaymentOutcome;
using Sent = SendResult::Outcome;
using Found = TransactionLookUp::State;

// Plays the payment node by hand: the fake client holds signing, sending and look-ups open until a
// test answers them, while the world's time moves only as frames are stepped. A payment runs
// pay(), signs(), then waitingFor() and an answer for each further call, and last settles(). The
// fake outbox is the state in common: an entry must be there before the bytes go out and gone once
// the payment is settled. The group text, kTea here, is what tells one gift from another.
constexpr const char* kStore = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
constexpr const char* kTea = "gift 0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed 珍珠奶茶 2.5";
const platform::SignedTransfer kSigned{.txHash = "0x" + std::string(64, 'a'), .raw = "0xf86c09"};

// Keys and addresses as ethers derives them from the same texts.
TEST(WalletIdentity, KeyIsTheHexSha256AndAddressTheStandardOne) {
    // The client takes an HTTP service, but nothing here answers a request, so key and address
    // have to be worked out locally.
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

// A world with fake services and an owner for the payment task, whose outcome lands in `outcome`.
struct Wallet : kest::testing::FakePlatform {
    // The fakes sit in the base class, so they are built before the world that points at them and
    // destroyed after it.
    engine::World world{services(), settings()};
    engine::SceneObject& owner = world.create("RedeemHandler");
    std::optional<PaymentOutcome> outcome;
    std::vector<reward::PaymentWait> waits;

    void pay(std::string amount = "2.5", std::string group = kTea) {
        reward::PaymentOrder order{.rpcUrl = "http://chain/", .toAddress = kStore, .amount = std::move(amount),
                                   .group = std::move(group)};
        // The lambda must not capture: its closure dies at the end of this statement while the
        // coroutine lives on. Parameters are kept in the coroutine's own frame, so the order is
        // moved in, and the two references stay good as long as the world and this fixture do.
        owner.start([](engine::World& w, reward::PaymentOrder o, Wallet& t) -> engine::Task<> {
            reward::PaymentEvents events{.onUndecided = [&t](reward::PaymentWait wait) { t.waits.push_back(wait); }};
            t.outcome = co_await reward::TransferTransaction(w, std::move(o), std::move(events));
        }(world, std::move(order), *this));
    }
    // Frames of a second, past any pause, until the fake waits for an answer to `method`.
    bool waitingFor(const std::string& method) {
        // Steps no frame if the call is already waiting, and gives up after 60, so a payment that
        // never makes the call fails the test instead of hanging it.
        for (int i = 0; i < 60 && !ethereum.awaiting(method); ++i) world.step(1.f);
        return ethereum.awaiting(method);
    }
    void signs() {
        // A failed ASSERT leaves only this helper, not the test that called it, and then no
        // signature is handed over.
        ASSERT_TRUE(waitingFor("sign"));
        ethereum.finishSign(kSigned);
    }
    bool settles() {
        for (int i = 0; i < 60 && !outcome; ++i) world.step(1.f);
        return outcome.has_value();
    }
    // A chain payment left by an earlier run.
    void leftOver(const std::string& group) {
        // Call before pay(). The entry is as a sent payment leaves it: the state Sending, the raw
        // bytes as body, and the hash in the note, which is what the look-up asks the node about.
        outbox.add({.endpoint = "eth_sendRawTransaction", .url = "http://chain/", .body = kSigned.raw, .group = group,
                    .state = platform::WriteState::Sending, .note = kSigned.txHash});
    }
};

class WalletTest : public ::testing::Test, protected Wallet {
protected:
    kest::testing::LogCapture log;
};

TEST_F(WalletTest, AddressFollowsTheStoredMemberRecord) {
    std::string empty = reward::walletAddress(world);
    prefs.set(net::prefkey::fbid, "1000123");
    std::string fbOnly = reward::walletAddress(world);
    prefs.set(net::prefkey::mbrInfo, R"({"actId":1})");
    std::string withRecord = reward::walletAddress(world);
    // Only one digit of the record changes, and the next call must already give another address,
    // so no earlier result may be kept for reuse.
    prefs.set(net::prefkey::mbrInfo, R"({"actId":2})");
    EXPECT_NE(empty, fbOnly);
    EXPECT_NE(fbOnly, withRecord);
    EXPECT_NE(withRecord, reward::walletAddress(world));
}

TEST_F(WalletTest, BalanceQueryNamesTheActivityOnlyWhenGivenTriesOnceAndA401OpensTheSignIn) {
    prefs.set(net::prefkey::cookie, "laravel_session=abc");
    std::vector<std::string> expired;
    net::Requests::Instance(world).onSessionExpired = [&](const std::string& path) { expired.push_back(path); };
    // Filled in the order the tasks finish, not the order they start; the answers below are given
    // in request order so that the indexes agree.
    std::vector<std::optional<std::string>> got;
    for (std::optional<int> actId : {std::optional<int>(3), std::optional<int>(), std::optional<int>(4)}) {
        owner.start([](engine::World& w, std::optional<int> id, auto& out) -> engine::Task<> {
            std::string address = "0xAbC";  // named: see engine/awaitables.hpp on converted arguments
            out.push_back(co_await reward::getAccountBalance(w, address, id));
        }(world, actId, got));
    }
    // No frame was stepped yet: start() runs each task at once up to its request.
    ASSERT_EQ(http.sent.size(), 3u);
    EXPECT_EQ(http.sent[0].request.url, "http://s/api/app/v1/getBalance?account=0xAbC&act_id=3");
    EXPECT_EQ(http.sent[1].request.url, "http://s/api/app/v1/getBalance?account=0xAbC");
    http.answer(http.sent[0].id, FakeHttp::ok(R"({"retCode":5,"response":"ok","data":{"balance":"12.5"}})"));
    http.answer(http.sent[1].id, FakeHttp::failure("Couldn't connect to server"));
    http.answer(http.sent[2].id, FakeHttp::failure("401 Unauthorized", 401));
    // A minute of frames gives any retry time to show up before the requests are counted again.
    world.stepSeconds(60, 1.f);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "12.5");  // retCode is not looked at
    EXPECT_EQ(got[1], std::nullopt);
    EXPECT_EQ(got[2], std::nullopt);
    EXPECT_EQ(http.sent.size(), 3u);  // one try each
    EXPECT_TRUE(log.has("ok12.5"));
    EXPECT_TRUE(log.has("www error Couldn't connect to server"));
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_NE(expired[0].find("getBalance"), std::string::npos);
}

TEST_F(WalletTest, APaymentIsSignedForTheExactAmountRecordedSentAndForgottenOnceMined) {
    prefs.set(net::prefkey::fbid, "1000123");
    const std::string key = reward::walletKey(world);
    // One unit in the 18th decimal place is exactly 1 wei, so a digit dropped on the way would
    // show as 0.
    pay("0.000000000000000001");
    ASSERT_TRUE(waitingFor("sign"));
    ASSERT_EQ(ethereum.orders.size(), 1u);
    EXPECT_EQ(ethereum.orders[0].rpcUrl, "http://chain/");
    EXPECT_EQ(ethereum.orders[0].toAddress, kStore);
    EXPECT_EQ(ethereum.orders[0].amountWei, "1");
    EXPECT_EQ(ethereum.orders[0].gasPriceWei, "2000000000");
    ethereum.finishSign(kSigned);
    ASSERT_TRUE(waitingFor("sendRaw"));
    // The send is under way but unanswered, so finding the entry now proves it was stored before
    // the bytes left.
    ASSERT_EQ(outbox.stored.size(), 1u);
    // A reference into the stored entries: settling removes the entry, so this is read only before
    // finishSend().
    const auto& entry = outbox.stored[0];
    EXPECT_EQ(entry.endpoint, "eth_sendRawTransaction");
    EXPECT_EQ(entry.url, "http://chain/");
    EXPECT_EQ(entry.body, kSigned.raw);
    EXPECT_EQ(entry.group, kTea);
    EXPECT_EQ(entry.state, platform::WriteState::Sending);
    EXPECT_EQ(entry.note, kSigned.txHash);
    EXPECT_EQ(ethereum.calls.back().argument, kSigned.raw);
    EXPECT_EQ(waits, std::vector{reward::PaymentWait::None});  // undecided from here on

    ethereum.finishSend({Sent::Accepted, ""});
    ASSERT_TRUE(waitingFor("receipt"));
    EXPECT_EQ(ethereum.calls.back().argument, kSigned.txHash);
    ethereum.finishLookUp({Found::Succeeded, ""});
    ASSERT_TRUE(settles());
    EXPECT_EQ(outcome->kind, PaymentOutcome::Kind::Paid);
    EXPECT_EQ(outcome->txHash, kSigned.txHash);
    EXPECT_TRUE(outbox.stored.empty());
    EXPECT_TRUE(log.hasPrefix("outbox: recorded eth_sendRawTransaction of " + std::string(kTea)));
    EXPECT_EQ(log.all().find(key), std::string::npos);
    EXPECT_EQ(log.all().find(key.substr(0, 16)), std::string::npos);
}

TEST_F(WalletTest, SignedBytesTheOutboxCannotKeepAreNeverSent) {
    outbox.failWith = "database or disk is full";
    pay();
    signs();
    ASSERT_TRUE(settles());
    EXPECT_EQ(outcome->kind, PaymentOutcome::Kind::NotRecorded);
    EXPECT_EQ(outcome->error, "database or disk is full");
    // Bytes sent without a record could be mined after a restart that knows nothing of them, and
    // the gift would be paid again.
    EXPECT_EQ(ethereum.count("sendRaw"), 0);
}

TEST_F(WalletTest, NothingIsSignedForAnAmountThatIsNoNumberOfTokens) {
    // A float parser would read this as 1000; exponents are refused, before even a signing is
    // asked for.
    pay("1e3");
    ASSERT_TRUE(settles());
    EXPECT_EQ(outcome->kind, PaymentOutcome::Kind::Failed);
    EXPECT_TRUE(ethereum.calls.empty());
    EXPECT_TRUE(log.has("Error submitting tx: not an amount of tokens: \"1e3\""));
}

// The answers one payment meets, in turn, and how it ends: always the same signed bytes, never
// a second signing, and the outbox empty once settled.
TEST(WalletTracking, EachAnswerLeadsToTheNextCallOnTheSameBytes) {
    using Answer = std::variant<SendResult, TransactionLookUp>;
    // One expected call and its answer. What the cases fix: Accepted leads to the receipt, Unknown
    // to a look-up, NeverSent to another send. A refusal ends the payment as Failed unless it says
    // the nonce is too low, which is looked up, since the node may have mined these very bytes.
    // Pending and NoAnswer are looked up again. NotKnown after Unknown sends again, but after the
    // nonce refusal it means Failed.
    struct Reply {
        const char* call;
        Answer answer;
    };
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        PaymentOutcome::Kind end;
    } cases[] = {
        {"taken and mined", {{"sendRaw", SendResult{Sent::Accepted}}, {"receipt", TransactionLookUp{Found::Succeeded}}},
         PaymentOutcome::Kind::Paid},
        {"answer lost after the node took it",
         {{"sendRaw", SendResult{Sent::Unknown, "Connection reset"}}, {"lookUp", TransactionLookUp{Found::Succeeded}}},
         PaymentOutcome::Kind::Paid},
        {"a proxy's 500 with the node's refusal",
         {{"sendRaw", SendResult{Sent::Unknown, "500 Internal Server Error: nonce too low"}},
          {"lookUp", TransactionLookUp{Found::Pending}},
          {"lookUp", TransactionLookUp{Found::Succeeded}}},
         PaymentOutcome::Kind::Paid},
        {"nonce too low for bytes the node has mined",
         {{"sendRaw", SendResult{Sent::Refused, "Nonce too low"}}, {"lookUp", TransactionLookUp{Found::Succeeded}}},
         PaymentOutcome::Kind::Paid},
        {"no network, then taken",
         {{"sendRaw", SendResult{Sent::NeverSent, "Couldn't connect"}},
          {"sendRaw", SendResult{Sent::Accepted}},
          {"receipt", TransactionLookUp{Found::Succeeded}}},
         PaymentOutcome::Kind::Paid},
        {"lost, not known, the same bytes again",
         {{"sendRaw", SendResult{Sent::Unknown, "timeout"}},
          {"lookUp", TransactionLookUp{Found::NotKnown}},
          {"sendRaw", SendResult{Sent::Accepted}},
          {"receipt", TransactionLookUp{Found::Pending}},
          {"lookUp", TransactionLookUp{Found::NoAnswer, "502 Bad Gateway"}},
          {"lookUp", TransactionLookUp{Found::Succeeded}}},
         PaymentOutcome::Kind::Paid},
        {"refused outright", {{"sendRaw", SendResult{Sent::Refused, "insufficient funds"}}}, PaymentOutcome::Kind::Failed},
        {"mined with status 0",
         {{"sendRaw", SendResult{Sent::Accepted}}, {"receipt", TransactionLookUp{Found::Reverted, "status 0x0"}}},
         PaymentOutcome::Kind::Failed},
        {"its nonce went to another transaction",
         {{"sendRaw", SendResult{Sent::Refused, "Nonce too low"}}, {"lookUp", TransactionLookUp{Found::NotKnown}}},
         PaymentOutcome::Kind::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wallet run;
        run.pay();
        run.signs();
        for (const auto& reply : c.replies) {
            ASSERT_TRUE(run.waitingFor(reply.call)) << reply.call << " after " << run.ethereum.lastCall();
            // Checked before each answer, the last one too: the record may go only after the
            // outcome is known.
            EXPECT_EQ(run.outbox.stored.size(), 1u);
            if (auto* sent = std::get_if<SendResult>(&reply.answer))
                run.ethereum.finishSend(*sent);
            else
                run.ethereum.finishLookUp(std::get<TransactionLookUp>(reply.answer));
        }
        ASSERT_TRUE(run.settles());
        EXPECT_EQ(run.outcome->kind, c.end);
        // A second signing could take a new nonce and so pay twice; the longest case sends twice
        // on this one signature.
        EXPECT_EQ(run.ethereum.count("sign"), 1);
        for (const auto& call : run.ethereum.calls) {
            if (call.method == "sign") continue;
            EXPECT_EQ(call.argument, call.method == "sendRaw" ? kSigned.raw : kSigned.txHash);
        }
        EXPECT_TRUE(run.outbox.stored.empty());
    }
}

// A payment an earlier run left undecided is settled before anything new is signed; one of
// the same gift is joined instead.
TEST(WalletTracking, APaymentLeftOverIsSettledFirstAndTheSameGiftIsNotPaidAgain) {
    struct Case {
        const char* leftGroup;
        // Signings expected once the old payment is settled: 0 for the same gift, 1 for another.
        int signs;
    } cases[] = {{kTea, 0}, {"gift 0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed 紅茶 1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftGroup);
        Wallet run;
        run.leftOver(c.leftGroup);
        run.pay();
        ASSERT_TRUE(run.waitingFor("lookUp"));
        EXPECT_EQ(run.ethereum.calls.back().argument, kSigned.txHash);
        EXPECT_EQ(run.ethereum.count("sign"), 0);
        run.ethereum.finishLookUp({Found::Succeeded});
        // Enough frames to reach a new signing, if there is to be one; it is left unanswered.
        run.world.stepFrames(5);
        EXPECT_EQ(run.ethereum.count("sign"), c.signs);
        // The joined payment takes the old one's result and is done. The other gift still waits
        // for its signature, so it has no outcome, and nothing recorded either, which keeps the
        // outbox empty below.
        EXPECT_EQ(run.outcome.has_value(), c.signs == 0);
        EXPECT_TRUE(run.outbox.stored.empty());
    }
}

}  // namespace
