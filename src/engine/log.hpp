#pragma once
// Diagnostic log lines. Thread-safe. Lines go to the installed sink (stderr by default, with a
// timestamp prefix); tests install a capturing sink.
//
// Lines carry outside texts (server answers, QR and MQTT payloads), so every line is made safe
// here before any sink sees it: control characters are written as escapes (\r, \n, \t, \0,
// \x1b ...), and a line longer than kLongLogLine keeps its first kLongLogLineKept bytes and
// states its full length.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kest {

inline constexpr std::size_t kLongLogLine = 4096;
inline constexpr std::size_t kLongLogLineKept = 400;

void logLine(std::string_view line);
void logError(std::string_view line);

using LogSink = std::function<void(std::string_view line, bool isError)>;
// Returns the previous sink.
LogSink setLogSink(LogSink sink);
// The default sink: timestamped lines to stderr, or appended to `path` when not empty.
LogSink timestampedSink(const std::string& path = {});

// What a line becomes before it reaches the sink.
std::string safeLogText(std::string_view line);

}  // namespace kest
