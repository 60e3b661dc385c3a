// Bytes the written log takes under two floods an outside peer can cause, each 20 s long on a
// clock the bench moves itself: 1 KB light messages as fast as the broker delivers them, and a
// wrong QR code in view at 60 frames a second. "Every line whole" is what a log that writes each
// line as it comes (a 13-byte timestamp, the line, a newline) would take.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/log.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kFloodLength = 20s;
constexpr std::size_t kStampBytes = 13;

struct Flood {
    const char* name;
    int linesPerSecond;
    std::function<std::string(long)> line;
};

void measure(const Flood& flood) {
    const auto path = std::filesystem::temp_directory_path() / ("kest_log_bench_" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(path);
    Clock::time_point now{};
    auto previous = kest::setLogSink(kest::timestampedSink(path.string(), {.now = [&] { return now; }, .flushEvery = {}}));

    const long lines = flood.linesPerSecond * long(std::chrono::seconds(kFloodLength).count());
    const auto step = std::chrono::nanoseconds(1s) / flood.linesPerSecond;
    std::uintmax_t whole = 0;
    for (long i = 0; i < lines; ++i, now += step) {
        const std::string line = flood.line(i);
        whole += kStampBytes + line.size() + 1;
        kest::logLine(line);
    }
    now += 1s;
    kest::setLogSink(std::move(previous));  // the folder closes and writes its last counts
    const auto written = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    std::printf("%-40s %9ld lines  every line whole %12ju bytes  written %9ju bytes\n", flood.name, lines, whole,
                written);
}

}  // namespace

int main() {
    measure({"1 KB light messages, 32000 a second", 32000, [](long i) {
                 std::string text = "{\"id\":" + std::to_string(i) + ",\"color\":\"#ff0000\",\"text\":\"";
                 text += std::string(1024 - text.size() - 2, 'x') + "\"}";
                 return "MQTT:" + text;
             }});
    measure({"a wrong QR code, 60 frames a second", 60,
             [](long) { return std::string("Decoder TEXT FROM QR: KEST-0000-WRONG Not Matching!"); }});
}
