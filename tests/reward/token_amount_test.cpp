/*
 * Checks the arithmetic on token amounts held as decimal text: conversion to wei, comparison and
 * the rounded balance for display. Each test walks a table and prints the input that failed. An
 * expected nullopt means that the text must be refused and not read as zero.
 */
#include <gtest/gtest.h>

#include "reward/token_amount.hpp"

namespace {

using namespace kest::reward;

// One token is 10^18 wei, so "2.5" becomes 25 and 17 zeros. Up to 30 digits before the point are
// taken, 31 are refused.
TEST(TokenAmount, DecimalTokensBecomeExactWei) {
    struct Case {
        const char* tokens;
        std::optional<std::string> wei;
    } cases[] = {
        {"2.5", "2500000000000000000"},
        {"10", "10000000000000000000"},
        {"0.000000000000000001", "1"},
        {"0", "0"},
        {"007.50", "7500000000000000000"},
        {"123456789012345678901234567890", "123456789012345678901234567890000000000000000000"},
        {"0.0000000000000000001", std::nullopt},  // finer than one wei
        {"1234567890123456789012345678901", std::nullopt},
        {"-1", std::nullopt}, {"+1", std::nullopt}, {"1e3", std::nullopt}, {"", std::nullopt},
        {".5", std::nullopt}, {"5.", std::nullopt}, {" 5", std::nullopt}, {"1,5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(tokensToWei(c.tokens), c.wei) << c.tokens;
}

TEST(TokenAmount, ComparesDecimalsExactly) {
    struct Case {
        const char *a, *b;
        int order;
    } cases[] = {
        {"10", "10", 0},  {"10.0", "10", 0}, {"010", "10", 0},  {"10.5", "10", 1},
        {"9.99", "10", -1}, {"0.51", "0.5", 1}, {"0.6", "0.51", 1}, {"100000000000000000000.000000000000000001", "100000000000000000000", 1},
    };
    for (const auto& c : cases) {
        // Each pair is compared both ways round, so the sign must flip.
        EXPECT_EQ(compareDecimals(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(compareDecimals(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

// Halves go to the even neighbour: 12.5 gives 12, 13.5 gives 14. From 10000000 on, seven digits
// and an exponent remain.
TEST(TokenAmount, BalanceIsRoundedAsASingleWithHalvesToEven) {
    struct Case {
        const char* balance;
        std::optional<std::string> shown;
    } cases[] = {
        {"12.5", "12"}, {"13.5", "14"}, {"2.4", "2"}, {"0", "0"}, {"0.4", "0"}, {"9999999", "9999999"},
        {"10000000", "1E+07"}, {"12345678", "1.234568E+07"}, {"16777217", "1.677722E+07"},
        {"abc", std::nullopt}, {"", std::nullopt}, {"-3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(roundedTokens(c.balance), c.shown) << c.balance;
}

}  // namespace
