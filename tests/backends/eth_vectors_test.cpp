// Published vectors for the Ethereum layer: checksummed addresses, the replay-protected
// transaction example, Keccak-256 and RLP.
#include <gtest/gtest.h>

#include "backends/eth/address.hpp"
#include "backends/eth/bytes.hpp"
#include "backends/eth/keccak.hpp"
#include "backends/eth/legacy_transaction.hpp"
#include "backends/eth/rlp.hpp"

namespace {

using namespace kest::backends::eth;

// Hexadecimal text that does not decode throws at value(), so a typo in a vector cannot pass as
// empty bytes.
Bytes bytesOf(std::string_view hex) { return fromHex(hex).value(); }

TEST(EthChecksum, PublishedAddressesComeOutOfTheirLowercaseForm) {
    // The published set includes addresses whose checksum leaves every letter upper or lower case.
    for (std::string published : {"0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359",
                                  "0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB", "0xD1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb",
                                  "0x52908400098527886E0F7030069857D2E4169EE7", "0x8617E340B3D01FA5F11F306F4090FD50E238070D",
                                  "0xde709f2102306220921060314715629080e2fb77", "0x27b1fdb04752bbc536007a920d24acb045561c26"}) {
        std::string lower = published;
        // tolower is undefined for a negative char, hence the cast to unsigned char.
        for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        // An address in lower case carries no checksum, so it is accepted as it is and checksummed
        // has to work out the case of each letter again.
        auto address = parseAddress(lower);
        ASSERT_TRUE(address) << published;
        EXPECT_EQ(checksummed(*address), published);
        // The published form goes through the other path, where mixed case is compared with the
        // checksum.
        EXPECT_TRUE(parseAddress(published)) << published;
    }
}

TEST(EthChecksum, AMixedCaseAddressWithAWrongChecksumIsRefused) {
    EXPECT_FALSE(parseAddress("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAeD"));  // last letter flipped
    EXPECT_FALSE(parseAddress("0x5aaeb6053f3e94c9b9a09f33669435e7ef1beae"));   // 39 digits
    // At 42 characters it is as long as a proper address, so the length alone would not refuse it.
    EXPECT_FALSE(parseAddress("5aaeb6053f3e94c9b9a09f33669435e7ef1beaed00"));  // no prefix
    // Forty characters after the prefix, but g is not a hexadecimal digit.
    EXPECT_FALSE(parseAddress("0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaeg"));
}

TEST(EthKeccak, IsTheOriginalKeccakNotSha3) {
    // Keccak and SHA3-256 pad their input differently, so even the digest of no bytes tells them
    // apart.
    EXPECT_EQ(toHex(keccak256({})), "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
}

// The signature can be compared byte for byte only because signing is deterministic; a random
// signing nonce would give another r and s on each run.
TEST(EthReplayProtectedTransaction, PublishedExampleIsByteExact) {
    LegacyTransaction tx;
    tx.nonce = u256(9);
    tx.gasPrice = *u256FromDecimal("20000000000");
    tx.gasLimit = u256(21000);
    std::fill(tx.to.begin(), tx.to.end(), 0x35);
    tx.value = *u256FromDecimal("1000000000000000000");
    tx.chainId = 1;
    std::array<std::uint8_t, 32> key;
    key.fill(0x46);

    EXPECT_EQ(toHex(signingHash(tx)), "daf5a779ae972f972197303d7b574746c7ef83eadac0f2791ad23db92e4c8e53");
    // Near the end, 25 is v: 0 + 1 * 2 + 35 = 37. Each a0 after it is 0x80 + 32, the prefix of a
    // 32-byte r or s.
    EXPECT_EQ(toHex(signTransaction(tx, key).value()),
              "f86c098504a817c800825208943535353535353535353535353535353535353535880de0b6b3a76400008025a028ef61340b"
              "d939bc2195fe537567866003e1a15d3c71ff63e1590620aa636276a067cbe9d8997f761aecb703304b3800ccf555c9f3dc6"
              "4214b297fb1966a3b6d83");
}

// RLP integers have no leading zeros, so r and s are written as numbers and not as fixed 32-byte
// fields.
TEST(EthReplayProtectedTransaction, LeadingZeroBytesOfRAndSAreStripped) {
    LegacyTransaction tx;
    tx.chainId = 31337;
    RecoverableSignature signature;
    signature.r[0] = 0;
    signature.r[1] = 0x7f;
    signature.r[31] = 1;
    signature.s[31] = 2;
    signature.recoveryId = 1;
    Bytes encoded = encodeSigned(tx, signature);
    // ... v = 1 + 31337 * 2 + 35 = 62710 (0xf4f6), r of 31 bytes, s of one byte.
    std::string hex = toHex(encoded);
    // 82 announces the two bytes of v. 9f is 0x80 + 31, the prefix of r once its zero byte is
    // gone, and 7f is the first byte left.
    EXPECT_NE(hex.find("82f4f6" "9f7f"), std::string::npos) << hex;
    // An s of 2 is below 0x80, so it is its own encoding and ends the transaction without a
    // prefix.
    EXPECT_EQ(hex.substr(hex.size() - 2), "02");
}

// A byte below 0x80 stands for itself, while 80 needs the prefix 81. Up to 55 bytes the prefix
// holds the length; 56 is the first to need the long form, b8 and then 38. The integer 0 is the
// empty string, 80, and not 00. The list of two three-byte strings has 8 bytes of content, hence
// c0 + 8 = c8.
TEST(EthRlp, EncodesStringsIntegersAndLists) {
    struct Case {
        Bytes encoded;
        std::string hex;
    } cases[] = {
        {rlp::string({}), "80"},
        {rlp::string(bytesOf("00")), "00"},
        {rlp::string(bytesOf("7f")), "7f"},
        {rlp::string(bytesOf("80")), "8180"},
        {rlp::string(Bytes(56, 0xaa)), "b838" + std::string(112, 'a')},
        {rlp::integer(u256(0)), "80"},
        {rlp::integer(u256(1024)), "820400"},
        {rlp::list({}), "c0"},
        {rlp::list({rlp::string(bytesOf("636174")), rlp::string(bytesOf("646f67"))}), "c88363617483646f67"},
    };
    for (const auto& c : cases) EXPECT_EQ(toHex(c.encoded), c.hex);
}

TEST(EthQuantities, DecimalAndHexTextsConvertExactly) {
    // 2^256 - 1, the largest value that fits in 256 bits.
    const std::string largest = "115792089237316195423570985008687907853269984665640564039457584007913129639935";
    EXPECT_EQ(toDecimal(*u256FromDecimal(largest)), largest);
    EXPECT_EQ(toQuantity(*u256FromDecimal(largest)), "0x" + std::string(64, 'f'));
    // One more than the largest has to be refused, not wrapped round to zero.
    EXPECT_FALSE(u256FromDecimal(largest.substr(0, largest.size() - 1) + "6"));  // 2^256
    EXPECT_EQ(toQuantity(*u256FromDecimal("2500000000000000000")), "0x22b1c8c1227a0000");
    EXPECT_EQ(toDecimal(*u256FromQuantity("0x22b1c8c1227a0000")), "2500000000000000000");
    // A quantity has no leading zeros, but zero itself keeps one digit and is not a bare "0x".
    EXPECT_EQ(toQuantity(u256(0)), "0x0");
    // Only plain digits count: no empty text, sign, fraction, exponent or space.
    for (const char* bad : {"", "-1", "1.5", "1e3", " 1"}) EXPECT_FALSE(u256FromDecimal(bad)) << bad;
    for (const char* bad : {"", "0x", "12", "0xg"}) EXPECT_FALSE(u256FromQuantity(bad)) << bad;
}

}  // namespace
