#include <gtest/gtest.h>

#include <string>

#include "engine/log.hpp"
#include "support/log_capture.hpp"

namespace {

using kest::kLongLogLine;
using kest::kLongLogLineKept;
using kest::testing::LogCapture;

TEST(LogTest, ControlCharactersReachTheSinkEscaped) {
    struct Case {
        std::string raw;
        std::string logged;
    };
    for (const auto& c : std::vector<Case>{
             {"GM: www.text: {\"act_name\":\"市集\"}", "GM: www.text: {\"act_name\":\"市集\"}"},
             {"tag\rFAKE: signed in", "tag\\rFAKE: signed in"},
             {"two\nlines\tand a tab", "two\\nlines\\tand a tab"},
             {std::string("nul\0byte", 8), "nul\\0byte"},
             {"\x1b[2J\x1b]0;title\x07 clear", "\\x1b[2J\\x1b]0;title\\x07 clear"},
             {"del\x7f", "del\\x7f"},
             {"backslash \\n stays", "backslash \\n stays"},
         }) {
        LogCapture log;
        kest::logLine(c.raw);
        kest::logError(c.raw);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{c.logged, c.logged}));
    }
}

TEST(LogTest, LongLinesAreShortenedWithTheirLength) {
    LogCapture log;
    const std::string normal = "GM: www.text: " + std::string(kLongLogLine - 14, 'a');
    kest::logLine(normal);
    // A two-byte letter across the cut is dropped whole, never split.
    std::string huge = std::string(kLongLogLineKept - 1, 'b') + "é" + std::string(1 << 20, 'c');
    kest::logLine(huge);

    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], normal);
    EXPECT_EQ(lines[1], std::string(kLongLogLineKept - 1, 'b') + "... (" + std::to_string(huge.size()) + " bytes in all)");
}

}  // namespace
