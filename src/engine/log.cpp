#include "engine/log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

namespace kest {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& currentSink() {
    static LogSink sink = timestampedSink();
    return sink;
}

// Bytes 0x80-0xBF continue a UTF-8 sequence; a cut must not split one.
std::size_t cutBefore(std::string_view text, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
}

void emit(std::string_view line, bool isError) {
    const std::string safe = safeLogText(line);
    std::lock_guard lock(sinkMutex());
    if (currentSink()) currentSink()(safe, isError);
}

}  // namespace

std::string safeLogText(std::string_view line) {
    std::string out;
    if (line.size() <= kLongLogLine) {
        out.reserve(line.size());
        appendEscaped(out, line);
        return out;
    }
    appendEscaped(out, line.substr(0, cutBefore(line, kLongLogLineKept)));
    out += "... (" + std::to_string(line.size()) + " bytes in all)";
    return out;
}

void logLine(std::string_view line) { emit(line, false); }
void logError(std::string_view line) { emit(line, true); }

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    std::swap(sink, currentSink());
    return sink;
}

LogSink timestampedSink(const std::string& path) {
    std::shared_ptr<std::FILE> out;
    if (!path.empty()) {
        out.reset(std::fopen(path.c_str(), "a"), [](std::FILE* f) { if (f) std::fclose(f); });
        if (!out) std::fprintf(stderr, "cannot open log file %s, logging to stderr\n", path.c_str());
    }
    return [out](std::string_view line, bool isError) {
        using namespace std::chrono;
        auto now = system_clock::now();
        std::time_t t = system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
        int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
        std::FILE* f = out ? out.get() : stderr;
        std::fprintf(f, "%s.%03d %s%.*s\n", stamp, ms, isError ? "ERROR " : "", int(line.size()), line.data());
        std::fflush(f);
    };
}

}  // namespace kest
