/*
 * Checks that comma-separated numbers become a colour, and that one malformed part yields no
 * result at all.
 */
#include "helpers/color_extensions.hpp"

#include <gtest/gtest.h>

namespace kest::testing {
namespace {

using engine::Color;
using helpers::ColorExtensions;

// Missing components keep their default, so "1" gives red 1, green 0, blue 0 and alpha 1. Values
// outside 0 to 1 pass through unclamped.
TEST(ParseColor, ReadsOneToFourComponentsOverOpaqueBlack) {
    const std::pair<const char*, Color> cases[] = {
        {"0.2,0.4,0.6", {0.2f, 0.4f, 0.6f, 1}},
        {"0.2,0.4,0.6,0.5", {0.2f, 0.4f, 0.6f, 0.5f}},
        {"1", {1, 0, 0, 1}},
        {"0.5 , 1 , 0", {0.5f, 1, 0, 1}},
        {"1.2,0,0", {1.2f, 0, 0, 1}},
        {"-0.5,2e-1,+1", {-0.5f, 0.2f, 1, 1}},
    };
    for (auto [text, want] : cases) {
        auto got = ColorExtensions::ParseColor(text);
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(*got, want) << text;
    }
}

TEST(ParseColor, FailsOnAnyPartThatIsNoNumber) {
    // Empty parts fail, including one after a trailing comma. Spaces may surround a number but not
    // separate two.
    for (const char* text : {"", "0.2,,0.6", "0,0,0,0,0", "red", "0.2,0.4,", "0.2;0.4", "1 2"})
        EXPECT_FALSE(ColorExtensions::ParseColor(text)) << '"' << text << '"';
}

// Only sign, digits, point and exponent make a number: words that read as floats elsewhere do not.
TEST(ParseColor, RejectsNanAndInfinity) {
    for (const char* text : {"nan", "inf,0,0", "0,-infinity"})
        EXPECT_FALSE(ColorExtensions::ParseColor(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace kest::testing
