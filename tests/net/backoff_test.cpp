/*
 * Checks the retry pauses that successive calls of next() give: the doubling, the cap, the jitter,
 * and a start and cap chosen by the caller.
 */
#include "net/backoff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kest::net {
namespace {

std::vector<double> pauses(Backoff& backoff, int count, double unitRandom) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i) out.push_back(backoff.next(unitRandom));
    return out;
}

TEST(Backoff, DoublesFromHalfASecondAndStopsAtThirtySeconds) {
    Backoff backoff;
    EXPECT_EQ(pauses(backoff, 9, 1.0), (std::vector<double>{0.5, 1, 2, 4, 8, 16, 30, 30, 30}));
}

// Plain doubling would leave the range of a double well before 2000 calls, so the cap has to hold
// there too.
TEST(Backoff, StaysAtTheCapHoweverLongItRetries) {
    Backoff backoff;
    const auto all = pauses(backoff, 2000, 1.0);
    EXPECT_EQ(*std::max_element(all.begin(), all.end()), 30);
    EXPECT_EQ(all.back(), 30);
}

TEST(Backoff, JittersEachPauseToBetweenHalfAndAllOfIt) {
    Backoff low, high;
    // With random 0 the first pause of 0.5 becomes 0.25 and the cap of 30 becomes 15.
    EXPECT_EQ(pauses(low, 8, 0.0), (std::vector<double>{0.25, 0.5, 1, 2, 4, 8, 15, 15}));
    EXPECT_EQ(pauses(high, 8, 5.0), (std::vector<double>{0.5, 1, 2, 4, 8, 16, 30, 30}));  // out of range: clamped
}

TEST(Backoff, TakesItsOwnStartAndCap) {
    Backoff backoff(2, 5);
    EXPECT_EQ(pauses(backoff, 4, 1.0), (std::vector<double>{2, 4, 5, 5}));
}

}  // namespace
}  // namespace kest::net
