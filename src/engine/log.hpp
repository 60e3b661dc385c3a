#pragma once
// Diagnostic log lines. Thread-safe. Lines go to the installed sink (stderr by default, with a
// timestamp prefix); tests install a capturing sink.
//
// Lines carry outside texts (server answers, QR and MQTT payloads), so every line is made safe
// here before any sink sees it: control characters are written as escapes (\r, \n, \t, \0,
// \x1b ...; C1 controls and the bidi overrides and isolates as \u009b, \u202e ...; bytes that
// are not UTF-8 as \xNN), and a line longer than kLongLogLine keeps its first kLongLogLineKept
// bytes and states its full length.
//
// An outside peer can also send the same or many lines fast, so the written log (stderr or the
// file) folds and caps them through a LogFolder; a capturing sink sees every line.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kest {

inline constexpr std::size_t kLongLogLine = 1024;
inline constexpr std::size_t kLongLogLineKept = 256;

void logLine(std::string_view line);
void logError(std::string_view line);

using LogSink = std::function<void(std::string_view line, bool isError)>;
// Returns the previous sink.
LogSink setLogSink(LogSink sink);

using LogClock = std::function<std::chrono::steady_clock::time_point()>;

struct LogFoldOptions {
    LogClock now = [] { return std::chrono::steady_clock::now(); };
    // Lines of one source written in one second; the rest are counted in one line.
    int linesPerSecond = 20;
    // How often timestampedSink writes the counts whose second has ended when no further line
    // comes to write them; zero leaves them to the next line (a clock moved by hand wants that).
    std::chrono::milliseconds flushEvery{250};
};

// The default sink: timestamped lines to stderr, or appended to `path` when not empty (a new
// file is readable by its owner only), folded and capped by a LogFolder whose open counts are
// written every `fold.flushEvery`.
LogSink timestampedSink(const std::string& path = {}, LogFoldOptions fold = {});

// What a line becomes before it reaches the sink.
std::string safeLogText(std::string_view line);

// The source a line is counted under: the tag before its first ": ", else its first word.
std::string logSourceOf(std::string_view line);

// Keeps a written log small under a flood. The same line again within a second of its first
// writing is not written; it is counted, and "<line> (repeated N times)" follows when that
// second has ended or another line comes. Past linesPerSecond lines of one source in a second,
// the rest are left out and "… N lines of <source> left out" follows once that second ended.
// Counts still open are written when the next line comes, on flush() and on destruction.
class LogFolder {
public:
    LogFolder(LogSink out, LogFoldOptions options = {});
    ~LogFolder();
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    void write(std::string_view line, bool isError);
    // Writes the counts whose second has ended, or all of them with `everything`.
    void flush(bool everything = false);

private:
    using Time = std::chrono::steady_clock::time_point;
    struct Repeat {
        std::string line;
        bool isError = false;
        Time since;
        int times = 0;
    };
    struct SourceSecond {
        Time since;
        int written = 0;
        int leftOut = 0;
    };

    void flushLocked(Time now, bool everything);
    void writeRepeat();
    bool admit(const std::string& source, Time now);

    LogSink out_;
    LogFoldOptions options_;
    std::mutex mutex_;
    std::optional<Repeat> last_;
    std::map<std::string, SourceSecond> sources_;
};

}  // namespace kest
