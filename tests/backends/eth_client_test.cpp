// The Ethereum client over a fake HTTP service: what each answer to a send or a look-up says
// of the transaction, which calls go on a connection of their own, and signing that sends
// nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backends/eth/bytes.hpp"
#include "backends/eth/eth_client.hpp"
#include "backends/eth/keccak.hpp"
#include "support/fake_http.hpp"

namespace {

using namespace kest;
using kest::testing::FakeHttp;
using nlohmann::json;
using platform::SendResult;
using platform::TransactionLookUp;
using Sent = SendResult::Outcome;
using Found = TransactionLookUp::State;

constexpr const char* kRaw = "0xf86c098504a817c800825208";
// "0x" and 64 hexadecimal digits, the length of a 32-byte hash.
const std::string kHash = "0x" + std::string(64, 'c');

// A body that is not JSON makes parse throw, which fails the test that asked.
std::string methodOf(const platform::HttpRequest& request) { return json::parse(request.body)["method"]; }
// The value goes in as raw JSON, so a text result brings its own quotes: result(R"("0xabc")")
// gives a string, result("null") a real null.
platform::HttpResponse result(const std::string& value) {
    return FakeHttp::ok(R"({"jsonrpc":"2.0","id":1,"result":)" + value + "}");
}

// The outcomes differ in what the caller may conclude. Refused needs an error from the node in a
// successful HTTP answer; the same kind of JSON under a 500 is Unknown, since the transaction may
// have been taken already. NeverSent is kept for a request that did not leave at all.
TEST(EthClientSend, AnHttpErrorAfterSendingIsUnknownWhateverItsBodySays) {
    struct Case {
        const char* name;
        platform::HttpResponse answer;
        Sent outcome;
    } cases[] = {
        {"taken", result(R"("0xabc")"), Sent::Accepted},
        {"refused by the node", FakeHttp::ok(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"insufficient funds"}})"),
         Sent::Refused},
        {"a proxy's 500 with a JSON error",
         FakeHttp::failure("500 Internal Server Error", 500, R"({"jsonrpc":"2.0","id":1,"error":{"message":"nonce too low"}})"),
         Sent::Unknown},
        {"a gateway's 502", FakeHttp::failure("502 Bad Gateway", 502), Sent::Unknown},
        {"reset after sending", FakeHttp::failure("Recv failure: Connection reset by peer"), Sent::Unknown},
        {"not a JSON-RPC answer", FakeHttp::ok("<html>"), Sent::Unknown},
        {"connection refused", FakeHttp::unsent(), Sent::NeverSent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttp http;
        backends::EthClient ethereum(http);
        // Stays empty until the callback runs, so the ASSERT_TRUE further down shows that an
        // answer came.
        std::optional<SendResult> sent;
        ethereum.sendRaw("http://node/", kRaw, [&](SendResult r) { sent = std::move(r); });
        // Checked before anything is answered: a send is one request, with no question to the node
        // ahead of it.
        ASSERT_EQ(http.sent.size(), 1u);
        const auto& request = http.sent[0].request;
        EXPECT_EQ(request.delivery, platform::Delivery::Once);  // never sent again by the transport
        EXPECT_EQ(json::parse(request.body)["params"], json::array({kRaw}));
        // The answer reaches the callback before this returns, so the outcome can be read right
        // away.
        http.answerLast(c.answer);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->outcome, c.outcome);
        // Only the refusal's text is pinned, and it is the node's own message without the JSON
        // around it.
        if (c.outcome == Sent::Refused) {
            EXPECT_EQ(sent->error, "insufficient funds");
        }
    }
}

// A look-up takes one or two requests. A null result is NotKnown, and a null blockNumber is
// Pending without a second question. Only a block number leads on to the receipt, whose status 0x1
// means Succeeded and 0x0 Reverted. A receipt that is still null leaves the transaction Pending,
// and one whose status is not a text is NoAnswer, not a guess.
TEST(EthClientLookUp, TheTransactionByHashThenItsReceiptOnceInABlock) {
    struct Case {
        const char* name;
        platform::HttpResponse byHash;
        // Empty where the first answer must already settle the state, so that no second request
        // may follow.
        std::optional<platform::HttpResponse> receipt;
        Found state;
    } cases[] = {
        {"not known", result("null"), std::nullopt, Found::NotKnown},
        {"in the pool", result(R"({"hash":"0xc","blockNumber":null})"), std::nullopt, Found::Pending},
        {"mined", result(R"({"blockNumber":"0x2"})"), result(R"({"status":"0x1"})"), Found::Succeeded},
        {"mined with status 0", result(R"({"blockNumber":"0x2"})"), result(R"({"status":"0x0"})"), Found::Reverted},
        {"no receipt yet", result(R"({"blockNumber":"0x2"})"), result("null"), Found::Pending},
        {"an unreadable receipt", result(R"({"blockNumber":"0x2"})"), result(R"({"status":5})"), Found::NoAnswer},
        {"an error status", FakeHttp::failure("503 Service Unavailable", 503), std::nullopt, Found::NoAnswer},
        {"the node's error", FakeHttp::ok(R"({"error":{"message":"busy"}})"), std::nullopt, Found::NoAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttp http;
        backends::EthClient ethereum(http);
        std::optional<TransactionLookUp> found;
        ethereum.lookUp("http://node/", kHash, [&](TransactionLookUp r) { found = std::move(r); });
        http.answerLast(c.byHash);
        if (c.receipt) {
            // Asserted first, because the next line reads the second request.
            ASSERT_EQ(http.sent.size(), 2u);
            EXPECT_EQ(methodOf(http.sent[1].request), "eth_getTransactionReceipt");
            http.answerLast(*c.receipt);
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->state, c.state);
        EXPECT_EQ(http.sent.size(), c.receipt ? 2u : 1u);
        EXPECT_EQ(methodOf(http.sent[0].request), "eth_getTransactionByHash");
        // Asking twice changes nothing on the node, so look-ups may share connections, while a
        // send goes out with Delivery::Once.
        for (const auto& s : http.sent) {
            EXPECT_EQ(s.request.delivery, platform::Delivery::Reusable);
        }
    }
}

TEST(EthClientSign, AsksTheNodeOnKeptAliveConnectionsAndSendsNothing) {
    FakeHttp http;
    // Answers the three questions that signing needs: 0x7a69 is chain 31337, 0x3 the nonce and
    // 0x5208 a gas limit of 21000. Any other method gets nullopt.
    http.autoAnswer = [](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
        const std::string method = methodOf(request);
        if (method == "eth_chainId") return result(R"("0x7a69")");
        if (method == "eth_getTransactionCount") return result(R"("0x3")");
        if (method == "eth_estimateGas") return result(R"("0x5208")");
        return std::nullopt;
    };
    backends::EthClient ethereum(http);
    platform::PrivateKey key;
    // Thirty-two bytes of 0x46 make a valid key: not zero, and below the order of the curve.
    key.fill(0x46);
    std::optional<platform::SignedTransfer> signedTx;
    ethereum.sign({.rpcUrl = "http://node/", .toAddress = "0x3535353535353535353535353535353535353535",
                   .amountWei = "1000000000000000000", .gasPriceWei = "2000000000"},
                  key, [&](platform::SignedTransfer s) { signedTx = std::move(s); });
    ASSERT_TRUE(signedTx);
    // Asserted, since the next check decodes raw and needs a transaction that was really signed.
    ASSERT_EQ(signedTx->error, "");
    // The hash is taken over the decoded bytes of the transaction, not over its hexadecimal text.
    EXPECT_EQ(signedTx->txHash, "0x" + backends::eth::toHex(backends::eth::keccak256(*backends::eth::fromHex(signedTx->raw))));
    std::vector<std::string> asked;
    for (const auto& s : http.sent) {
        asked.push_back(methodOf(s.request));
        EXPECT_EQ(s.request.delivery, platform::Delivery::Reusable);
    }
    // Comparing the whole list fixes the order and also shows that no send is among the calls.
    EXPECT_EQ(asked, (std::vector<std::string>{"eth_chainId", "eth_getTransactionCount", "eth_estimateGas"}));
    // "pending" counts the transactions still waiting in the pool, so the new nonce does not
    // collide with one of them.
    EXPECT_EQ(json::parse(http.sent[1].request.body)["params"][1], "pending");
}

}  // namespace
