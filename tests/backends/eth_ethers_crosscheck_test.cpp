// Our addresses and signed transactions against ethers' for random keys: they must agree byte
// for byte (ethers runs in node, from the lockfile of tools/chain).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "backends/eth/address.hpp"
#include "backends/eth/bytes.hpp"
#include "backends/eth/legacy_transaction.hpp"
#include "backends/eth/secp256k1_keys.hpp"
#include "temp_folder.hpp"

namespace {

using namespace kest::backends::eth;
using nlohmann::json;

struct Sample {
    std::array<std::uint8_t, 32> key;
    LegacyTransaction tx;
};

// The text must decode to at most 32 bytes, since the copy has no limit of its own. A shorter one
// fills the front and leaves zeros behind it.
std::array<std::uint8_t, 32> key32(std::string_view hex) {
    auto bytes = fromHex(hex).value();
    std::array<std::uint8_t, 32> key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// Two fixed keys and 100 random ones. All random choices come from the one generator passed in, so
// its seed decides every sample.
std::vector<Sample> samples(std::mt19937_64& random) {
    std::vector<std::array<std::uint8_t, 32>> keys;
    std::array<std::uint8_t, 32> key{};
    key[31] = 1;  // mostly zero bytes
    keys.push_back(key);
    keys.push_back(key32("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));  // of empty preferences
    while (keys.size() < 102) {
        for (auto& b : key) b = std::uint8_t(random());
        // Random bytes may be zero or not below the order of the curve. Such a key has no public
        // key and is drawn again.
        if (publicKeyOf(key)) keys.push_back(key);
    }
    std::vector<Sample> out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Sample s{keys[i], {}};
        // A remainder by 1 is always 0, so samples 0, 3, 6 and so on get nonce zero, which RLP
        // writes as an empty string. The others stay below 2^31.
        s.tx.nonce = u256(random() % (i % 3 == 0 ? 1 : 1u << 31));
        s.tx.gasPrice = *u256FromDecimal("2000000000");
        s.tx.gasLimit = u256(21000 + random() % 50000);
        for (auto& b : s.tx.to) b = std::uint8_t(random());
        s.tx.value = u256(random());
        if (i % 4 == 1) s.tx.value[8] = std::uint8_t(random());  // past 64 bits
        // Chain 1 gives a v of 37 or 38, a single byte; chain 31337 gives 62709 or 62710, which
        // needs two.
        s.tx.chainId = i % 2 ? 31337 : 1;
        out.push_back(s);
    }
    return out;
}

// Writes one JSON order per line, feeds the file to the node script and reads one JSON answer per
// line. The numbers travel as decimal texts, because a JavaScript number is exact only up to 2^53.
std::vector<json> runEthers(const std::vector<Sample>& cases, const std::filesystem::path& scratch) {
    auto input = scratch / "orders.jsonl";
    {
        // The inner block closes the stream, so every order is on disk before node starts reading.
        std::ofstream out(input);
        for (const auto& c : cases)
            out << json{{"key", toHex(c.key)},         {"nonce", toDecimal(c.tx.nonce)},
                        {"gasPrice", toDecimal(c.tx.gasPrice)}, {"gasLimit", toDecimal(c.tx.gasLimit)},
                        {"to", checksummed(c.tx.to)},  {"value", toDecimal(c.tx.value)},
                        {"chainId", std::to_string(c.tx.chainId)}}
                       .dump()
                << "\n";
    }
    // If the cd fails, && skips node and the status is not zero, so a missing folder ends in the
    // error below.
    std::string command = "cd '" KEST_SOURCE_DIR "/tools/chain' && node ethers-crosscheck.js < '" + input.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run node");
    std::vector<json> answers;
    // An answer must fit here with its newline; fgets would hand over a longer one in pieces that
    // do not parse.
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) answers.push_back(json::parse(line));
    // The exit status is known only once the output has been read to its end.
    int status = ::pclose(pipe);
    if (status != 0) throw std::runtime_error("node ethers-crosscheck.js failed (is tools/chain installed? scripts/setup)");
    return answers;
}

TEST(EthAgainstEthers, AddressesAndSignedTransactionsOfRandomKeysAgreeByteForByte) {
    std::random_device seedSource;
    const auto seed = (std::uint64_t(seedSource()) << 32) | seedSource();
    // The seed is different in each run; a failure prints it, so the same samples can be made
    // again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    auto cases = samples(random);
    kest::testing::TempFolder scratch;
    auto answers = runEthers(cases, scratch.path());
    // The answers carry no key to match them by: answer i belongs to order i, so the counts must
    // agree first.
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("key " + std::to_string(i));
        EXPECT_EQ(checksummed(addressOfPublicKey(*publicKeyOf(cases[i].key))), answers[i]["address"]);
        EXPECT_EQ("0x" + toHex(*signTransaction(cases[i].tx, cases[i].key)), answers[i]["signed"]);
    }
}

TEST(EthKeys, ZeroAndOutOfRangeKeysHaveNoPublicKey) {
    std::array<std::uint8_t, 32> zero{};
    // The order of the secp256k1 group. Valid private keys run from 1 to one less than this, so it
    // is the smallest key that is too large.
    auto order = key32("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
    EXPECT_FALSE(publicKeyOf(zero));
    EXPECT_FALSE(publicKeyOf(order));
    EXPECT_FALSE(signTransaction(LegacyTransaction{}, zero));
}

}  // namespace
