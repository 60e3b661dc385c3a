#pragma once
// Diagnostic log lines. Thread-safe. Lines go to the installed sink (stderr by default, with a
// timestamp prefix); tests install a capturing sink.
#include <functional>
#include <string>
#include <string_view>

namespace kest {

void logLine(std::string_view line);
void logError(std::string_view line);

using LogSink = std::function<void(std::string_view line, bool isError)>;
// Returns the previous sink.
LogSink setLogSink(LogSink sink);
// The default sink: timestamped lines to stderr, or appended to `path` when not empty.
LogSink timestampedSink(const std::string& path = {});

}  // namespace kest
