/*
 * Follows log lines from the raw text to the file: control characters and broken bytes are
 * escaped, long lines shortened, each line given a source, and repeats and floods folded into
 * counts. The first tests read what reaches a captured sink or call the text functions directly.
 * The folder tests go through FoldedLog, whose clock moves only when a test moves it, so their
 * counts are exact. The last tests use real files and real time, and so wait by polling.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.hpp"
#include "support/log_capture.hpp"

namespace {

using kest::kLongLogLine;
using kest::kLongLogLineKept;
using kest::testing::LogCapture;
using namespace std::chrono_literals;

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
        // A new capture for each case, so that lines() holds just the two written below, one
        // through each entry point.
        LogCapture log;
        kest::logLine(c.raw);
        kest::logError(c.raw);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{c.logged, c.logged}));
    }
}

TEST(LogTest, LongLinesAreShortenedWithTheirLength) {
    LogCapture log;
    // The tag is 14 bytes long, so the whole line has exactly kLongLogLine bytes, a length that
    // still passes unchanged.
    const std::string normal = "GM: www.text: " + std::string(kLongLogLine - 14, 'a');
    kest::logLine(normal);
    // A two-byte letter across the cut is dropped whole, never split.
    std::string huge = std::string(kLongLogLineKept - 1, 'b') + "é" + std::string(1 << 20, 'c');
    kest::logLine(huge);

    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], normal);
    // The letter's first byte would be the last one kept and its second lies past the cut, so one
    // byte fewer than kLongLogLineKept remains. The length given is that of the whole raw line in
    // bytes.
    EXPECT_EQ(lines[1], std::string(kLongLogLineKept - 1, 'b') + "... (" + std::to_string(huge.size()) + " bytes in all)");
}


TEST(LogTest, TerminalAndBidiControlsAndStrayBytesAreEscaped) {
    struct Case {
        std::string raw;
        std::string logged;
    };
    for (const auto& c : std::vector<Case>{
             {"csi \u009b2J", "csi \\u009b2J"},
             {"first C1 \u0080 last C1 \u009f", "first C1 \\u0080 last C1 \\u009f"},
             {"\u202a", "\\u202a"},
             {"\u202b", "\\u202b"},
             {"\u202c", "\\u202c"},
             {"\u202d", "\\u202d"},
             {"user \u202etxt.exe", "user \\u202etxt.exe"},
             {"\u2066", "\\u2066"},
             {"\u2067", "\\u2067"},
             {"\u2068", "\\u2068"},
             {"\u2069", "\\u2069"},
             {"stray \x80 and \xff", "stray \\x80 and \\xff"},
             {"cut \xe5\xb8", "cut \\xe5\\xb8"},
             {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
             {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
             {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF \\xf4\\x90\\x80\\x80"},
             {"市集兌換 é ✓ 😀 \u00a0\u200d", "市集兌換 é ✓ 😀 \u00a0\u200d"},
         }) {
        EXPECT_EQ(kest::safeLogText(c.raw), c.logged) << c.logged;
    }
}

TEST(LogTest, SourceIsTheTagOrTheFirstWord) {
    struct Case {
        std::string line;
        std::string source;
    };
    // A tag ends at the first colon or opening bracket and may contain spaces. A line that starts
    // with a brace has no tag and shares one common name, and a name is cut at 32 characters, so
    // 40 of them give 32.
    for (const auto& c : std::vector<Case>{
             {"Decoder TEXT FROM QR: abc Not Matching!", "Decoder TEXT FROM QR"},
             {"GM: www.text: {}", "GM"},
             {"MQTT:{\"color\": \"red\"}", "MQTT"},
             {"CallFromJS[a: b]", "CallFromJS"},
             {"{\"a\": 1}", "untagged lines"},
             {std::string(40, 'x') + ": tail", std::string(32, 'x')},
         }) {
        EXPECT_EQ(kest::logSourceOf(c.line), c.source) << c.line;
    }
}

// A clock the test moves by hand, and the lines a folder writes.
struct FoldedLog {
    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> written;
    // Optional so that a test can close the folder with reset() and still read what it wrote on
    // closing. It is declared last and so destroyed first, as closing can write to the list above.
    std::optional<kest::LogFolder> folder;

    FoldedLog() {
        // Both lambdas hold this object's address, so a FoldedLog must stay where it was made.
        folder.emplace([this](std::string_view line, bool isError) {
            // The mark makes the error flag visible in the text, on the count lines as well.
            written.push_back((isError ? "ERROR " : "") + std::string(line));
        }, kest::LogFoldOptions{.now = [this] { return now; }});
    }
    void write(const std::string& line, bool isError = false) { folder->write(line, isError); }
};

TEST(LogFolderTest, TheSameLineWithinASecondIsWrittenOnceWithItsCount) {
    FoldedLog log;
    const std::string line = "Decoder TEXT FROM QR: 12345 Not Matching!";
    // The last write comes at 59 × 16 = 944 ms, still within a second of the first, so nothing but
    // the first line is out yet.
    for (int frame = 0; frame < 60; ++frame, log.now += 16ms) log.write(line);
    EXPECT_EQ(log.written, std::vector<std::string>{line});

    // The clock goes from 960 to 1060 ms, past the second, and the flush then writes the count of
    // the 59 held back.
    log.now += 100ms;
    log.folder->flush();
    EXPECT_EQ(log.written, (std::vector<std::string>{line, line + " (repeated 59 times)"}));
}

TEST(LogFolderTest, ALineRepeatedForSecondsIsCountedOnceASecond) {
    FoldedLog log;
    const std::string line = "redeem: invalid gift code";
    // Sixty steps of 16667 µs make 1.00002 s, just over a second, so frame 60 is the first to
    // bring out a count. The 180 writes divide into the line itself, 59 repeats, and twice 60; the
    // last 60 come out only when the folder closes.
    for (int frame = 0; frame < 3 * 60; ++frame, log.now += 16667us) log.write(line, true);
    log.folder.reset();
    ASSERT_EQ(log.written.size(), 4u);
    EXPECT_EQ(log.written[0], "ERROR " + line);
    EXPECT_EQ(log.written[1], "ERROR " + line + " (repeated 59 times)");
    EXPECT_EQ(log.written[2], "ERROR " + line + " (repeated 60 times)");
    EXPECT_EQ(log.written[3], "ERROR " + line + " (repeated 60 times)");
}

TEST(LogFolderTest, ARepeatEndsWhenAnotherLineComesOrTheFolderCloses) {
    FoldedLog log;
    log.write("redeem: invalid gift code", true);
    log.write("redeem: invalid gift code", true);
    log.write("redeem: invalid gift code");  // not an error: another line
    log.write("redeem: invalid gift code");
    log.write("redeem: invalid gift code");
    // The clock has not moved, so the two repeats of the plain line are still held and only the
    // change of line has brought out a count.
    EXPECT_EQ(log.written, (std::vector<std::string>{"ERROR redeem: invalid gift code",
                                                     "ERROR redeem: invalid gift code (repeated 1 times)",
                                                     "redeem: invalid gift code"}));
    log.folder.reset();
    EXPECT_EQ(log.written.back(), "redeem: invalid gift code (repeated 2 times)");
}

TEST(LogFolderTest, EachSourceWritesAtMostItsLinesInASecondAndCountsTheRest) {
    FoldedLog log;
    for (int i = 0; i < 100; ++i) {
        log.write("MQTT:{\"n\": " + std::to_string(i) + "}");
        if (i % 10 == 0) log.write("mqttTest: connected " + std::to_string(i));
        log.now += 5ms;
    }
    // 500 ms in: MQTT has written its 20 lines, mqttTest all of its own 10.
    ASSERT_EQ(log.written.size(), 30u);
    EXPECT_EQ(std::count_if(log.written.begin(), log.written.end(), [](auto& l) { return l.starts_with("MQTT:"); }), 20);
    EXPECT_EQ(log.written[21], "MQTT:{\"n\": 19}");

    // The loop ended at 500 ms, so this completes the second. The next MQTT line first brings out
    // the count of the 80 left out, then is written itself.
    log.now += 500ms;
    log.write("MQTT:{\"n\": 100}");
    ASSERT_EQ(log.written.size(), 32u);
    EXPECT_EQ(log.written[30], "… 80 lines of MQTT left out");
    EXPECT_EQ(log.written[31], "MQTT:{\"n\": 100}");
}

TEST(LogFolderTest, ManySourcesShareOneCountPastTheFirstOnes) {
    FoldedLog log;
    for (int i = 0; i < 1000; ++i) log.write("src" + std::to_string(i) + ": flood");
    log.now += 1s;
    log.folder->flush();
    ASSERT_FALSE(log.written.empty());
    // The first 64 sources are counted each on its own and write their single line. The other 936
    // share one allowance of 20 lines, which leaves 916 out.
    EXPECT_EQ(log.written.back(), "… " + std::to_string(1000 - 64 - 20) + " lines of other sources left out");
}

// A flood that stops still gets its count written, without waiting for another line.
TEST(LogFileTest, ARepeatCountIsWrittenWhenTheFloodStops) {
    // The process number keeps test runs at the same time from using the same file.
    const auto path = std::filesystem::temp_directory_path() / ("kest_log_repeat_" + std::to_string(::getpid()) + ".log");
    std::string text;
    {
        auto sink = kest::timestampedSink(path.string(), {.flushEvery = 10ms});
        for (int i = 0; i < 3; ++i) sink("Decoder: Not Matching!", false);
        // Waits up to 500 × 10 ms, ending as soon as the count is seen. The file is read only
        // while the sink is still open, so a count written on closing could not make the test
        // pass.
        for (int poll = 0; poll < 500 && text.find("(repeated") == std::string::npos; ++poll) {
            std::this_thread::sleep_for(10ms);
            std::ifstream file(path);
            text.assign(std::istreambuf_iterator<char>(file), {});
        }
    }
    std::filesystem::remove(path);
    EXPECT_NE(text.find("Decoder: Not Matching! (repeated 2 times)"), std::string::npos) << text;
}

// A log file states what the user did; other accounts may not read it.
TEST(LogFileTest, ANewLogFileIsTheOwnersAloneAndAnExistingOneKeepsItsMode) {
    const auto dir = std::filesystem::temp_directory_path() / ("kest_log_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The mask belongs to the whole process. Cleared, it takes nothing away from the mode a file
    // is created with, so 0600 below must come from the log itself; it is put back right after the
    // writes.
    const mode_t previousMask = ::umask(0);
    const auto fresh = (dir / "fresh.log").string();
    const auto existing = (dir / "existing.log").string();
    std::fclose(std::fopen(existing.c_str(), "w"));  // 0666 under the cleared mask
    // Each sink is a temporary that is gone at the end of its statement, so both files are closed
    // before they are measured.
    for (const auto& path : {fresh, existing}) kest::timestampedSink(path)("GM: www.text: {}", false);
    ::umask(previousMask);

    struct stat st{};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    // The existing file was empty, so equal sizes show that it received its line too.
    EXPECT_EQ(std::filesystem::file_size(existing), std::filesystem::file_size(fresh));
    std::filesystem::remove_all(dir);
}

}  // namespace
