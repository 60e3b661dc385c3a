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

void emit(std::string_view line, bool isError) {
    std::lock_guard lock(sinkMutex());
    if (currentSink()) currentSink()(line, isError);
}

}  // namespace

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
