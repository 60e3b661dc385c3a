// Trimming and splitting of the server's question texts, and the answers text of the survey.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "keeper/answers_text.hpp"
#include "keeper/board_text.hpp"

namespace kest::keeper {
namespace {

// White space is matched as whole UTF-8 characters, so the first two bytes of an ideographic space
// stay as they are. Space inside a text is kept, and a text of nothing but space becomes empty.
TEST(BoardText, TrimsAsciiAndUnicodeSpaceAtBothEndsOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {" A ", "A"},
        {"\t\r\n 101 層 \n", "101 層"},
        {"\xe3\x80\x80全形空白\xe3\x80\x80", "全形空白"},  // ideographic space
        {"\xc2\xa0no-break\xc2\xa0", "no-break"},
        {"   ", ""},
        {"", ""},
        {"a \xe3\x80\x80 b", "a \xe3\x80\x80 b"},
        {"\xe3\x80", "\xe3\x80"},  // a broken character is not white space
    };
    for (auto [in, out] : cases) EXPECT_EQ(trimmed(in), out) << in;
}

// There is one part more than there are separators: "a//b/" has three and gives four parts, and an
// empty text gives one empty part, not an empty list.
TEST(BoardText, SplitsAtEverySeparatorKeepingEmptyParts) {
    EXPECT_EQ(splitAll("North/Taipei/Keelung", '/'), (std::vector<std::string>{"North", "Taipei", "Keelung"}));
    EXPECT_EQ(splitAll("East", '/'), (std::vector<std::string>{"East"}));
    EXPECT_EQ(splitAll("a//b/", '/'), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(splitAll("", '/'), (std::vector<std::string>{""}));
}

TEST(AnswersText, IsWrittenExactly) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"2", "1", "very good"}, R"(["2", "1", "very good"])"},
        {{"1"}, R"(["1"])"},
        {{}, "[]"},
        {{"", "3"}, R"(["", "3"])"},
        {{"say \"hi\" \\ /"}, R"(["say \"hi\" \\ /"])"},
        {{"a\nb\rc\td\be\ff"}, R"(["a\nb\rc\td\be\ff"])"},
        {{std::string("\x01\x1f\0", 3) + "\x7f"}, "[\"\\u0001\\u001f\\u0000\x7f\"]"},
        {{"北部/台北", "很好 👍"}, R"(["北部/台北", "很好 👍"])"},
        {{"bad \xff end"}, "[\"bad \xef\xbf\xbd end\"]"},
        {{"\xc0\xaf"}, "[\"\xef\xbf\xbd\xef\xbf\xbd\"]"},               // overlong "/"
        {{"\xed\xa0\x80"}, "[\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"]"},  // a surrogate half
        {{"\xe5\x8f"}, "[\"\xef\xbf\xbd\xef\xbf\xbd\"]"},               // cut short
    };
    for (const auto& [answers, text] : cases) {
        EXPECT_EQ(answersText(answers), text);
        // The exact text is also read by an independent parser, so a wrong expectation in the
        // table cannot pass as JSON.
        auto parsed = nlohmann::json::parse(answersText(answers));  // throws on anything but JSON
        ASSERT_TRUE(parsed.is_array());
        EXPECT_EQ(parsed.size(), answers.size());
    }
}

TEST(AnswersText, ValidTextsComeBackUnchangedThroughAJsonReader) {
    // The explicit length 6 keeps the NUL and what follows it; a plain literal would end at "nul".
    const std::vector<std::string> answers{"南部/高雄", "\"quoted\"", "back\\slash", std::string("nul\0in", 6), "tab\there", ""};
    EXPECT_EQ(nlohmann::json::parse(answersText(answers)).get<std::vector<std::string>>(), answers);
}

}  // namespace
}  // namespace kest::keeper
