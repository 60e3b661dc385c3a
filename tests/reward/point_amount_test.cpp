// Token amounts of point rewards, read from their text and written out in base units.
#include "reward/point_amount.hpp"

#include <gtest/gtest.h>

namespace kest::reward {
namespace {

// Feeds texts to readPointAmount and compares the decimal strings it returns: tokens is the number
// tidied of spaces, plus sign and leading zeros, and baseUnits is the same number times 10^18. As
// many fraction digits remain in baseUnits as the text had.
TEST(PointAmount, BaseUnitsAreExactAndKeepTheFractionDigitsOfTheText) {
    struct Case {
        const char* text;
        const char* tokens;
        const char* baseUnits;
    };
    // 2.50 keeps two digits after the point. A text with 19 fraction digits ends as a tenth of a
    // base unit, still with 19. The last row is beyond any 64-bit integer.
    const Case cases[] = {
        {"10", "10", "10000000000000000000"},
        {"2.5", "2.5", "2500000000000000000.0"},
        {"2.50", "2.50", "2500000000000000000.00"},
        {"0.5", "0.5", "500000000000000000.0"},
        {" 007 ", "7", "7000000000000000000"},
        {"+3", "3", "3000000000000000000"},
        {"-1.5", "-1.5", "-1500000000000000000.0"},
        {"0.0000000000000000001", "0.0000000000000000001", "0.1000000000000000000"},
        {"123456789012345678901234567890", "123456789012345678901234567890",
         "123456789012345678901234567890000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto amount = readPointAmount(c.text);
        ASSERT_TRUE(amount);
        EXPECT_EQ(amount->tokens, c.tokens);
        EXPECT_EQ(amount->baseUnits, c.baseUnits);
    }
}

TEST(PointAmount, TextsThatAreNoDecimalNumberAreRefused) {
    // A point needs digits on both sides, and only ASCII digits count.
    for (const char* text : {"", " ", ".", "-", "abc", "1e3", "1.2.3", "1,000", "10 ZEL", "--1", "0x10", "١٠", ".5", "5."})
        EXPECT_FALSE(readPointAmount(text)) << text;
}

}  // namespace
}  // namespace kest::reward
