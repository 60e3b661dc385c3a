/*
 * Checks two percent-encoders whose output differs: formEncode writes lowercase hex and escapes
 * the delimiters too, while escapeAddress writes uppercase hex and leaves the characters that give
 * an address its structure.
 */
#include "net/wire.hpp"

#include <gtest/gtest.h>

namespace kest::net {
namespace {

TEST(FormEncode, EscapesBytesByTheTable) {
    const std::pair<std::string, std::string> cases[] = {
        {"a b", "a%20b"},
        {"1+1=2", "1%2b1%3d2"},
        {"陳", "%e9%99%b3"},
        {"@&;:<>=?\"'/\\!#%+$,{}|^[]`",
         "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
        {"\t\n\x7f", "%09%0a%7f"},
        {"Az09-_.~*()", "Az09-_.~*()"},
    };
    // Each text goes in once as the value and once as the name, so both sides of the "=" must
    // follow the same table.
    for (const auto& [text, wire] : cases) {
        EXPECT_EQ(formEncode({{"f", text}}), "f=" + wire) << text;
        EXPECT_EQ(formEncode({{text, "v"}}), wire + "=v") << text;
    }
}

TEST(FormEncode, KeepsPairsInOrder) {
    EXPECT_EQ(formEncode({{"msn_id", "7"}, {"completed", "true"}, {"data", ""}, {"a", "b"}}),
              "msn_id=7&completed=true&data=&a=b");
    EXPECT_EQ(formEncode({}), "");
}

TEST(EscapeAddress, EscapesOnlyWhatCannotStandInAnAddress) {
    // The last row expects an address that already holds %20 back untouched, its raw space and 陳
    // included.
    const std::pair<std::string, std::string> cases[] = {
        {"http://h:8080/a b/陳?x=1&y=2#top", "http://h:8080/a%20b/%E9%99%B3?x=1&y=2#top"},
        {"http://h/p?q=\"<>\\^`{|}", "http://h/p?q=%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"http://u@h/!$'()*+,;=-._~[]", "http://u@h/!$'()*+,;=-._~[]"},
        {"http://h/already%20escaped 陳", "http://h/already%20escaped 陳"},
    };
    for (const auto& [address, sent] : cases) EXPECT_EQ(escapeAddress(address), sent) << address;
}

}  // namespace
}  // namespace kest::net
