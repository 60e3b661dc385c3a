#include "net/utf8.hpp"

#include <gtest/gtest.h>

#include "net/record_reader.hpp"

namespace kest::net {
namespace {

const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

TEST(LenientUtf8, IllFormedPartsBecomeOneReplacementEach) {
    struct Case {
        std::string in;
        std::string out;
    };
    for (const auto& c : std::vector<Case>{
             {"市集 ok", "市集 ok"},
             {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},        // a four-byte letter stays
             {"a\xFFz", "a" + kBad + "z"},                    // a byte that never starts anything
             {"a\x80\x80z", "a" + kBad + kBad + "z"},         // stray continuation bytes, one each
             {"\xE5\xB8z", kBad + "z"},                       // a cut three-byte letter is one part
             {"\xE5\xB8", kBad},                              // also at the very end
             {"\xC0\xAF", kBad + kBad},                       // overlong "/"
             {"\xED\xA0\x80", kBad + kBad + kBad},            // a surrogate
             {"\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},  // past U+10FFFF
         }) {
        EXPECT_EQ(lenientUtf8(c.in), c.out) << c.in;
    }
}

TEST(LenientUtf8, OneBadByteInANameKeepsTheWholeList) {
    const auto list = readRecord<activityList>(
        "{\"retCode\":0,\"data\":[{\"act_id\":1,\"act_name\":\"夜\xE5市\"},{\"act_id\":2,\"act_name\":\"市集\"}]}");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->data.size(), 2u);
    EXPECT_EQ(list->data[0].act_name, "夜" + kBad + "市");
    EXPECT_EQ(list->data[1].act_name, "市集");
}

}  // namespace
}  // namespace kest::net
