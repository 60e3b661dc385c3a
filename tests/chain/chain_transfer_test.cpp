// Transfers against the local chain over loopback: exact amounts, the node's refusals, an
// endpoint that is not there, an answer lost after the node took the transaction, and two
// presses of the confirm control during one transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "backends/curl/curl_http.hpp"
#include "backends/eth/bytes.hpp"
#include "backends/eth/eth_client.hpp"
#include "net/pref_keys.hpp"
#include "reward/wallet.hpp"
#include "support/fake_platform.hpp"
#include "support/local_chain.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kest;
using platform::TransferResult;

constexpr const char* kHundredTokens = "0x56bc75e2d63100000";
constexpr const char* kTwoGwei = "2000000000";

platform::PrivateKey keyOf(const std::string& hex) {
    auto bytes = backends::eth::fromHex(hex).value();
    platform::PrivateKey key;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

class ChainTransfer : public ::testing::Test {
protected:
    std::string url = kest::testing::localChainUrl();
    backends::CurlHttp http{{.connectTimeout = 5s, .stallTimeout = 20s}};
    backends::EthClient ethereum{http};

    // A new wallet with a hundred tokens, its key and address.
    std::pair<platform::PrivateKey, std::string> fundedWallet() {
        auto key = keyOf(kest::testing::randomKeyHex());
        std::string address = ethereum.addressOf(key);
        kest::testing::fundOnChain(url, address, kHundredTokens);
        return {key, address};
    }
    std::string freshAddress() { return ethereum.addressOf(keyOf(kest::testing::randomKeyHex())); }

    template <class Call>
    TransferResult await(Call call) {
        std::promise<TransferResult> result;
        call([&result](TransferResult r) { result.set_value(std::move(r)); });
        auto future = result.get_future();
        if (future.wait_for(40s) != std::future_status::ready) throw std::runtime_error("no transfer outcome in 40 s");
        return future.get();
    }
    TransferResult pay(const std::string& endpoint, const platform::PrivateKey& key, const std::string& to,
                       const std::string& wei) {
        return await([&](auto done) {
            ethereum.transfer({.rpcUrl = endpoint, .toAddress = to, .amountWei = wei, .gasPriceWei = kTwoGwei}, key, done);
        });
    }
    std::string balanceOf(const std::string& address) {
        std::promise<platform::BalanceResult> result;
        ethereum.balance(url, address, [&result](platform::BalanceResult r) { result.set_value(std::move(r)); });
        auto answer = result.get_future().get();
        if (!answer.error.empty()) throw std::runtime_error("balance: " + answer.error);
        return answer.wei;
    }
};

TEST_F(ChainTransfer, TwoAndAHalfTokensArriveAsExactWeiAndASecondSendOfTheSameBytesPaysNothingMore) {
    auto [key, from] = fundedWallet();
    std::string to = freshAddress();
    auto paid = pay(url, key, to, "2500000000000000000");
    ASSERT_EQ(paid.error, "");
    EXPECT_EQ(paid.txHash.size(), 66u);
    EXPECT_EQ(balanceOf(to), "2500000000000000000");

    auto again = await([&](auto done) { ethereum.resend(url, paid.signedTransaction, done); });
    EXPECT_EQ(again.error, "");  // mined already: counts as submitted
    EXPECT_EQ(again.txHash, paid.txHash);
    EXPECT_EQ(balanceOf(to), "2500000000000000000");
}

TEST_F(ChainTransfer, FailuresCarryTheNodesMessageOrTheTransportsAndLeaveNothingOpen) {
    auto emptyKey = keyOf(kest::testing::randomKeyHex());
    auto refused = pay(url, emptyKey, freshAddress(), "1000000000000000000");
    EXPECT_NE(refused.error.find("enough funds"), std::string::npos) << refused.error;
    EXPECT_FALSE(refused.outcomeUnknown);

    auto [key, from] = fundedWallet();
    auto unreachable = pay("http://127.0.0.1:1/", key, freshAddress(), "1");
    EXPECT_NE(unreachable.error, "");
    EXPECT_FALSE(unreachable.outcomeUnknown);
}

// Passes every call on to the chain, but loses the answer to the first transaction it forwards.
class LossyProxy {
public:
    explicit LossyProxy(std::string chain) : chain_(std::move(chain)) {
        server_.Post("/", [this](const httplib::Request& req, httplib::Response& res) {
            httplib::Client node(chain_.substr(0, chain_.find('/', 7)));
            auto answer = node.Post("/", req.body, "application/json");
            bool drop = req.body.find("eth_sendRawTransaction") != std::string::npos && !dropped_.exchange(true);
            if (!answer || drop) {
                res.status = 502;  // the node got it; the caller learns nothing of the outcome
                return;
            }
            res.set_content(answer->body, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~LossyProxy() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    std::string chain_;
    httplib::Server server_;
    std::atomic<bool> dropped_{false};
    int port_ = 0;
    std::thread thread_;
};

TEST_F(ChainTransfer, AnAnswerLostAfterTheNodeTookTheTransactionIsSettledBySendingTheSameBytes) {
    LossyProxy proxy(url);
    auto [key, from] = fundedWallet();
    std::string to = freshAddress();
    auto lost = pay(proxy.url(), key, to, "3000000000000000000");
    ASSERT_TRUE(lost.outcomeUnknown) << lost.error;
    EXPECT_EQ(balanceOf(to), "3000000000000000000");  // it was taken after all

    auto settled = await([&](auto done) { ethereum.resend(proxy.url(), lost.signedTransaction, done); });
    EXPECT_EQ(settled.error, "");
    EXPECT_EQ(settled.txHash, lost.txHash);
    EXPECT_EQ(balanceOf(to), "3000000000000000000");
}

class ChainWallet : public ChainTransfer, protected kest::testing::FakePlatform {
protected:
    engine::World world{onTheChain(), settings()};

    // The fakes of the platform, but the real Ethereum client on the local chain.
    engine::Services onTheChain() {
        auto s = services();
        s.ethereum = &this->ChainTransfer::ethereum;
        return s;
    }
    void runUntil(const std::function<bool()>& done) {
        for (auto until = std::chrono::steady_clock::now() + 40s; !done();) {
            if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the wallet task did not end in 40 s");
            world.step(1.f / 60);
            std::this_thread::sleep_for(2ms);
        }
    }
};

TEST_F(ChainWallet, TwoPressesDuringOneTransferPayOnce) {
    prefs.set(net::prefkey::fbid, kest::testing::randomKeyHex());
    std::string wallet = reward::walletAddress(world);
    kest::testing::fundOnChain(url, wallet, kHundredTokens);
    std::string store = freshAddress();

    reward::TransferState state;
    std::vector<reward::TransferOutcome> outcomes;
    auto& owner = world.create("RedeemHandler");
    for (int press = 0; press < 2; ++press)
        owner.start([](engine::World& w, reward::TransferState& s, std::string u, std::string to,
                       std::vector<reward::TransferOutcome>& out) -> engine::Task<> {
            std::string price = "1.5";  // named: see engine/awaitables.hpp on converted arguments
            out.push_back(co_await reward::TransferTransaction(w, s, u, reward::walletKey(w), to, price));
        }(world, state, url, store, outcomes));
    runUntil([&] { return outcomes.size() == 2; });

    EXPECT_EQ(outcomes[0].kind, reward::TransferOutcome::Kind::Ignored);
    EXPECT_EQ(outcomes[1].kind, reward::TransferOutcome::Kind::Submitted) << outcomes[1].error;
    EXPECT_EQ(balanceOf(store), "1500000000000000000");
}

}  // namespace
