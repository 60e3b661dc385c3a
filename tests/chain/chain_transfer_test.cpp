// Transfers against the local chain over loopback: exact amounts, signing apart from sending,
// the node's refusals and look-ups, an endpoint that is not there, and a proxy that loses the
// answer after the node took the transaction or answers it with an HTTP error.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "backends/curl/curl_http.hpp"
#include "backends/eth/bytes.hpp"
#include "backends/eth/eth_client.hpp"
#include "backends/eth/keccak.hpp"
#include "chain/chain_proxy.hpp"
#include "net/pref_keys.hpp"
#include "reward/wallet.hpp"
#include "support/fake_platform.hpp"
#include "support/log_capture.hpp"
#include "support/local_chain.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kest;
using platform::SendResult;
using platform::TransactionLookUp;
using Sent = SendResult::Outcome;
using Found = TransactionLookUp::State;

// Runs the real Ethereum client against a local chain and checks each outcome by what the chain
// then holds. The first fixture turns the client's callbacks into blocking calls, so a test reads
// as sign, send, look up, balance. Faults and call counts come from a proxy whose URL is given in
// place of the node's, while receipts and balances are asked of the node directly. The second
// fixture puts the same client under a world of fakes and steps frames until a wallet payment
// ends. Wallets and recipients come from fresh random keys, so tests don't share balances.
constexpr const char* kHundredTokens = "0x56bc75e2d63100000";
// Decimal wei, 2 * 10^9, while the funding amount above is hex for 100 * 10^18.
constexpr const char* kTwoGwei = "2000000000";

// The hex must not decode to more bytes than the key holds, since the copy checks no bound. Hex
// that cannot be read makes value() throw.
platform::PrivateKey keyOf(const std::string& hex) {
    auto bytes = backends::eth::fromHex(hex).value();
    platform::PrivateKey key;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

class ChainTransfer : public ::testing::Test {
protected:
    std::string url = kest::testing::localChainUrl();
    // Declared before the client, which is built from it: members are made in the order they
    // stand.
    backends::CurlHttp http{{.connectTimeout = 5s, .stallTimeout = 20s}};
    backends::EthClient ethereum{http};

    // A new wallet with a hundred tokens.
    platform::PrivateKey fundedKey() {
        auto key = keyOf(kest::testing::randomKeyHex());
        kest::testing::fundOnChain(url, ethereum.addressOf(key), kHundredTokens);
        return key;
    }
    std::string freshAddress() { return ethereum.addressOf(keyOf(kest::testing::randomKeyHex())); }

    // Turns a call that answers through a callback into one that blocks. The answer may come on
    // this thread or another, even before get_future, as the promise keeps it. It must come just
    // once, because a second set_value throws.
    template <class Result, class Call>
    Result await(Call call) {
        std::promise<Result> result;
        call([&result](Result r) { result.set_value(std::move(r)); });
        auto future = result.get_future();
        if (future.wait_for(40s) != std::future_status::ready) throw std::runtime_error("no answer in 40 s");
        return future.get();
    }
    platform::SignedTransfer sign(const std::string& endpoint, const platform::PrivateKey& key, const std::string& to,
                                  const std::string& wei) {
        return await<platform::SignedTransfer>([&](auto done) {
            ethereum.sign({.rpcUrl = endpoint, .toAddress = to, .amountWei = wei, .gasPriceWei = kTwoGwei}, key, done);
        });
    }
    SendResult send(const std::string& endpoint, const std::string& raw) {
        return await<SendResult>([&](auto done) { ethereum.sendRaw(endpoint, raw, done); });
    }
    TransactionLookUp lookUp(const std::string& endpoint, const std::string& hash) {
        return await<TransactionLookUp>([&](auto done) { ethereum.lookUp(endpoint, hash, done); });
    }
    // Asks the node itself, not an endpoint of the caller's choice, so a proxy's faults and counts
    // don't touch the check.
    TransactionLookUp receipt(const std::string& hash) {
        return await<TransactionLookUp>([&](auto done) { ethereum.receipt(url, hash, done); });
    }
    std::string balanceOf(const std::string& address) {
        auto answer = await<platform::BalanceResult>([&](auto done) { ethereum.balance(url, address, done); });
        // Throws so that a failed query cannot pass for a balance.
        if (!answer.error.empty()) throw std::runtime_error("balance: " + answer.error);
        return answer.wei;
    }
};

TEST_F(ChainTransfer, SigningSendsNothingAndTheSameBytesSentAgainPayNothingMore) {
    auto key = fundedKey();
    std::string to = freshAddress();
    auto signedTx = sign(url, key, to, "2500000000000000000");
    ASSERT_EQ(signedTx.error, "");
    // The hash is taken over the signed bytes, not their hex text, so it is known before anything
    // is sent.
    EXPECT_EQ(signedTx.txHash, "0x" + backends::eth::toHex(backends::eth::keccak256(*backends::eth::fromHex(signedTx.raw))));
    // A hash the node does not know and a balance of zero together show that signing alone sent
    // nothing.
    EXPECT_EQ(lookUp(url, signedTx.txHash).state, Found::NotKnown);
    EXPECT_EQ(balanceOf(to), "0");

    EXPECT_EQ(send(url, signedTx.raw).outcome, Sent::Accepted);
    EXPECT_EQ(receipt(signedTx.txHash).state, Found::Succeeded);  // mined at once on the local chain
    EXPECT_EQ(balanceOf(to), "2500000000000000000");

    // The same bytes carry the same nonce, which the first send has used up, so the node refuses
    // them and the recipient is paid once.
    auto again = send(url, signedTx.raw);
    EXPECT_EQ(again.outcome, Sent::Refused);
    EXPECT_NE(again.error.find("Nonce too low"), std::string::npos) << again.error;
    EXPECT_EQ(lookUp(url, signedTx.txHash).state, Found::Succeeded);
    EXPECT_EQ(balanceOf(to), "2500000000000000000");
}

TEST_F(ChainTransfer, FailuresSayWhetherAnythingReachedTheNode) {
    // This wallet is never funded. Signing still works, so the lack of money shows only when the
    // node is sent the transaction.
    auto emptyKey = keyOf(kest::testing::randomKeyHex());
    auto unfunded = sign(url, emptyKey, freshAddress(), "1000000000000000000");
    ASSERT_EQ(unfunded.error, "");
    auto refused = send(url, unfunded.raw);
    EXPECT_EQ(refused.outcome, Sent::Refused);
    EXPECT_NE(refused.error.find("enough funds"), std::string::npos) << refused.error;

    auto key = fundedKey();
    // Signing needs answers from the node, so an endpoint where nothing listens already fails
    // here.
    EXPECT_NE(sign("http://127.0.0.1:1/", key, freshAddress(), "1").error, "");
    // Signed through the real node, so that the dead endpoint below is met by the send alone. That
    // gives NeverSent, not Unknown: no connection was made, so no bytes left.
    auto signedTx = sign(url, key, freshAddress(), "1");
    ASSERT_EQ(signedTx.error, "");
    EXPECT_EQ(send("http://127.0.0.1:1/", signedTx.raw).outcome, Sent::NeverSent);
    // NoAnswer differs from NotKnown: the node was not reached, so nothing is learnt about the
    // transaction.
    EXPECT_EQ(lookUp("http://127.0.0.1:1/", signedTx.txHash).state, Found::NoAnswer);
}

// The node takes the transaction, then the caller learns nothing clear: a lost answer on a
// connection that was kept alive (a transport may send the bytes again on its own there), or
// a proxy's HTTP 500 whose JSON error reads like a refusal. Both are unknown outcomes, sent once.
TEST_F(ChainTransfer, AnAnswerLostOrAnErrorStatusAfterTheNodeTookItIsAnUnknownOutcome) {
    for (auto fault : {kest::testing::ChainProxy::Action::PassAndDrop, kest::testing::ChainProxy::Action::PassAnd500}) {
        SCOPED_TRACE(int(fault));
        // Only the first send meets the fault. A repeated send would find before == 1, pass
        // through and raise the count checked below to 2.
        kest::testing::ChainProxy proxy(url, [fault](const std::string& method, int before) {
            return method == "eth_sendRawTransaction" && before == 0 ? fault : kest::testing::ChainProxy::Action::Pass;
        });
        auto key = fundedKey();
        std::string to = freshAddress();
        auto signedTx = sign(proxy.url(), key, to, "3000000000000000000");  // leaves a connection alive
        ASSERT_EQ(signedTx.error, "");

        EXPECT_EQ(send(proxy.url(), signedTx.raw).outcome, Sent::Unknown);
        // Counts what the node received, so a resend by the transport would show here even if the
        // client reported a single attempt.
        EXPECT_EQ(proxy.passed("eth_sendRawTransaction"), 1);
        // The hash from signing settles the unknown outcome: the look-up passes the proxy
        // untouched and finds the transaction mined.
        EXPECT_EQ(lookUp(proxy.url(), signedTx.txHash).state, Found::Succeeded);
        EXPECT_EQ(balanceOf(to), "3000000000000000000");
    }
}

// A chain id that the settings name binds the node: one that answers another is refused after
// eth_chainId, before the nonce is asked for, so nothing is signed; the right one signs.
TEST_F(ChainTransfer, ANodeOnAnotherChainThanExpectedIsRefusedBeforeAnythingIsSigned) {
    kest::testing::ChainProxy proxy{url, [](const std::string&, int) { return kest::testing::ChainProxy::Action::Pass; }};
    // The node answers in hex text; base 16 accepts the 0x prefix, so "0x10" gives 16. Asked of
    // the node directly, this call stays out of the proxy's counts.
    const std::uint64_t actual = std::stoull(kest::testing::chainCall(url, "eth_chainId", nlohmann::json::array()).get<std::string>(), nullptr, 16);
    auto key = fundedKey();
    auto signWith = [&](std::uint64_t expected) {
        return await<platform::SignedTransfer>([&](auto done) {
            ethereum.sign({.rpcUrl = proxy.url(), .toAddress = freshAddress(), .amountWei = "1", .gasPriceWei = kTwoGwei,
                           .expectedChainId = expected},
                          key, done);
        });
    };
    auto refused = signWith(actual + 1);
    EXPECT_TRUE(refused.error.starts_with(platform::kWrongChain)) << refused.error;
    EXPECT_NE(refused.error.find("chain id " + std::to_string(actual)), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("expect " + std::to_string(actual + 1)), std::string::npos) << refused.error;
    EXPECT_TRUE(refused.raw.empty());
    // These counts must be read before the signing below, because they run on for the proxy's
    // whole life.
    EXPECT_EQ(proxy.seen("eth_getTransactionCount"), 0);
    EXPECT_EQ(proxy.seen("eth_estimateGas"), 0);

    auto signedTx = signWith(actual);
    EXPECT_TRUE(signedTx.error.empty()) << signedTx.error;
    EXPECT_FALSE(signedTx.raw.empty());
    EXPECT_EQ(proxy.seen("eth_sendRawTransaction"), 0);
}

// The wallet's payment in a world of fakes, but with the real client on the local chain behind
// a proxy that counts the calls: after the send, a node that mines at once costs one receipt.
class ChainWallet : public ChainTransfer, protected kest::testing::FakePlatform {
protected:
    // Declared after the base fixture's url and before the world, so the proxy is destroyed after
    // the world that calls it.
    kest::testing::ChainProxy proxy{url, [](const std::string&, int) { return kest::testing::ChainProxy::Action::Pass; }};
    engine::World world{onTheChain(), settings()};

    engine::Services onTheChain() {
        auto s = services();
        // Swaps in the real client and leaves the other services fake. The client sits in a base
        // class, so it outlives the world, which is a member.
        s.ethereum = &this->ChainTransfer::ethereum;
        return s;
    }
};

TEST_F(ChainWallet, APaymentIsMinedAfterOneSendAndOneReceipt) {
    // The key is stored before walletAddress is asked, so that the funds go to the wallet that
    // will pay.
    prefs.set(net::prefkey::fbid, kest::testing::randomKeyHex());
    kest::testing::fundOnChain(url, reward::walletAddress(world), kHundredTokens);
    const std::string store = freshAddress();
    std::optional<reward::PaymentOutcome> outcome;
    // The lambda captures nothing, because it is a temporary and gone while its coroutine still
    // runs. The order moves into the coroutine by value; the world and outcome are references and
    // must stay alive while frames are stepped.
    world.create("RedeemHandler").start([](engine::World& w, reward::PaymentOrder order, auto& out) -> engine::Task<> {
        reward::PaymentEvents quiet;  // named: see engine/awaitables.hpp on braced initialisers
        out = co_await reward::TransferTransaction(w, std::move(order), quiet);
    }(world, reward::PaymentOrder{.rpcUrl = proxy.url(), .toAddress = store, .amount = "1.5", .group = "gift test"}, outcome));
    // World time moves only by step, a sixtieth of a second each round; the short sleep gives the
    // real network time to answer. The 40 s limit ends a payment that never finishes.
    for (auto until = std::chrono::steady_clock::now() + 40s; !outcome && std::chrono::steady_clock::now() < until;) {
        world.step(1.f / 60);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, reward::PaymentOutcome::Kind::Paid) << outcome->error;
    // The order's amount is in whole tokens: 1.5 becomes 1.5 * 10^18 wei.
    EXPECT_EQ(balanceOf(store), "1500000000000000000");
    EXPECT_EQ(proxy.seen("eth_sendRawTransaction"), 1);
    EXPECT_EQ(proxy.seen("eth_getTransactionReceipt"), 1);
    EXPECT_EQ(proxy.seen("eth_getTransactionByHash"), 0);
    EXPECT_TRUE(outbox.stored.empty());
}

TEST_F(ChainWallet, APaymentToANodeOnAnotherChainIsNeitherSignedNorSent) {
    // One more than the node's real id, so it cannot match. It is set before the payment starts.
    world.settings().chainId =
        std::stoull(kest::testing::chainCall(url, "eth_chainId", nlohmann::json::array()).get<std::string>(), nullptr, 16) + 1;
    kest::testing::LogCapture log;
    // This wallet gets no funds, as the payment has to stop before money matters.
    prefs.set(net::prefkey::fbid, kest::testing::randomKeyHex());
    std::optional<reward::PaymentOutcome> outcome;
    world.create("RedeemHandler").start([](engine::World& w, reward::PaymentOrder order, auto& out) -> engine::Task<> {
        reward::PaymentEvents quiet;
        out = co_await reward::TransferTransaction(w, std::move(order), quiet);
    }(world, reward::PaymentOrder{.rpcUrl = proxy.url(), .toAddress = freshAddress(), .amount = "1", .group = "gift test"}, outcome));
    for (auto until = std::chrono::steady_clock::now() + 40s; !outcome && std::chrono::steady_clock::now() < until;) {
        world.step(1.f / 60);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, reward::PaymentOutcome::Kind::WrongChain) << outcome->error;
    EXPECT_EQ(proxy.seen("eth_getTransactionCount"), 0);
    EXPECT_EQ(proxy.seen("eth_sendRawTransaction"), 0);
    // Nothing was signed, so no payment may be left stored for later.
    EXPECT_TRUE(outbox.stored.empty());
    EXPECT_TRUE(log.hasPrefix("wallet: wrong chain: the node at " + proxy.url()));
}

}  // namespace
