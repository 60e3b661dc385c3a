// Small pieces: token amounts, command line, cookie header reading.
#include "options.hpp"
#include "replies.hpp"
#include "session.hpp"
#include "token_amount.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace kest::devserver {
namespace {

// Each text is parsed as base units and printed as tokens, with 18 decimals between the two:
// 2500000000000000000.0 is 2.5 tokens. A fraction of zero is accepted, but 1.5 would be half a
// base unit and is refused, as are a bare point, a sign, an exponent and a number that is too
// large.
TEST(DevServerTokenAmount, PayoutAmountsAreWholeBaseUnits) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"10000000000000000000", "10"},
        {"2500000000000000000.0", "2.5"},
        {"1", "0.000000000000000001"},
        {"0", "0"},
        {"1.5", std::nullopt},
        {"1.", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1e18", std::nullopt},
        {"99999999999999999999999999999999", std::nullopt},
    };
    for (const auto& [text, tokens] : cases) {
        SCOPED_TRACE(text);
        auto amount = parseBaseUnits(text);
        // This must be an ASSERT: the lines below read both optionals, and only their agreement
        // makes it certain that tokens holds a value when amount does.
        ASSERT_EQ(amount.has_value(), tokens.has_value());
        if (amount) {
            EXPECT_EQ(formatTokens(*amount), *tokens);
        }
    }
}

TEST(DevServerTokenAmount, RewardPointsBecomeBaseUnits) {
    // The opposite direction: 2.5 becomes 25 followed by 17 zeros. The smallest amount has 18
    // decimals; a nineteenth is refused, not rounded away.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"10", "10000000000000000000"}, {"2.5", "2500000000000000000"}, {"0.000000000000000001", "1"},
        {"1.0000000000000000001", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"2.", std::nullopt},
    };
    for (const auto& [text, baseUnits] : cases) {
        SCOPED_TRACE(text);
        auto amount = parseTokens(text);
        ASSERT_EQ(amount.has_value(), baseUnits.has_value());
        if (amount) {
            EXPECT_EQ(formatBaseUnits(*amount), *baseUnits);
        }
    }
}

// Lets a test write its flags in braces. The list holds views only, so the texts must outlive the
// call, as string literals do.
CommandLine parse(std::initializer_list<std::string_view> arguments) {
    std::vector<std::string_view> list(arguments);
    return parseCommandLine(list);
}

TEST(DevServerOptions, ListenAddressMustBeLoopbackUnlessAllowed) {
    EXPECT_EQ(parse({"--listen", "127.0.0.1:0"}).options.port, 0);
    // The brackets keep the colons of an IPv6 address apart from the one before the port, and are
    // not part of the host.
    EXPECT_EQ(parse({"--listen", "[::1]:9000"}).options.host, "::1");
    EXPECT_EQ(parse({"--listen", "localhost:9000"}).options.port, 9000);
    EXPECT_THROW(parse({"--listen", "0.0.0.0:8080"}), std::invalid_argument);
    EXPECT_THROW(parse({"--listen", "192.168.1.5:8080"}), std::invalid_argument);
    EXPECT_EQ(parse({"--listen", "0.0.0.0:8080", "--allow-remote"}).options.host, "0.0.0.0");
}

TEST(DevServerOptions, MalformedFlagsAreRefused) {
    // One fault per line: no port, a port above 65535, a value the flag does not accept, a delay
    // that is not a number, a flag without its value, and an unknown flag.
    for (auto arguments : {std::vector<std::string_view>{"--listen", "127.0.0.1"},
                           std::vector<std::string_view>{"--listen", "127.0.0.1:70000"},
                           std::vector<std::string_view>{"--force-update", "2"},
                           std::vector<std::string_view>{"--device-confirm-delay", "soon"},
                           std::vector<std::string_view>{"--db"},
                           std::vector<std::string_view>{"--what"}})
        EXPECT_THROW(parseCommandLine(arguments), std::invalid_argument) << arguments[0];
    // An empty value is a value, unlike the missing one after --db above. The public base loses
    // its final slash. 2.5 is exact in binary, so it can be compared with ==.
    auto options = parse({"--fb-email", "", "--device-confirm-delay", "2.5", "--public-base", "http://10.0.0.2:8080/"}).options;
    EXPECT_EQ(options.fbEmail, "");
    EXPECT_EQ(options.deviceConfirmSeconds, 2.5);
    EXPECT_EQ(options.publicBase, "http://10.0.0.2:8080");
}

TEST(DevServerCookieHeader, FindsTheSessionPiece) {
    // The space after a semicolon is optional, an empty value counts as no session, and the
    // cookie's name, unlike the header's, is case-sensitive.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"laravel_session=abc", "abc"},
        {"a=b; laravel_session=abc; c=d", "abc"},
        {"a=b;laravel_session=abc", "abc"},
        {"laravel_session=", std::nullopt},
        {"laravel_session", std::nullopt},
        {"Laravel_session=abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [header, value] : cases) EXPECT_EQ(sessionValueFromCookieHeader(header), value) << header;
}

TEST(DevServerUtf8, OnlyWellFormedUtf8IsText) {
    EXPECT_TRUE(isValidUtf8("陳小明 abc"));
    EXPECT_TRUE(isValidUtf8("\xf0\x9f\x98\x80"));
    // In order: a byte that never occurs in UTF-8, a three-byte character cut after two, a slash
    // in an overlong form, the surrogate U+D800, and U+110000, one past the last code point.
    for (const char* bad : {"\xff", "\xe9\x99", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

}  // namespace
}  // namespace kest::devserver
