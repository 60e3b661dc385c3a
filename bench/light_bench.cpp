// The light keeper through the local broker (scripts/services start; the port from
// $KEST_TEST_MQTT_PORT or build/services/mosquitto.port), one client on the real MQTT client:
//  - messages answered per second when a show peer sends bursts at QoS 0 and QoS 2, each once;
//  - the round trip, a message out and its status answer back, median and p99;
//  - from a colour's publication to the frame that shows it, with the frame loop at 60 Hz.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "backends/mosquitto/mosquitto_mqtt.hpp"
#include "backends/system/desktop_system.hpp"
#include "engine/elements.hpp"
#include "engine/log.hpp"
#include "support/light_show.hpp"

namespace {

using namespace kest;
using Clock = std::chrono::steady_clock;

int brokerPort() {
    if (const char* env = std::getenv("KEST_TEST_MQTT_PORT"); env && *env) return std::atoi(env);
    int port = 0;
    std::ifstream(KEST_SOURCE_DIR "/build/services/mosquitto.port") >> port;
    return port;
}

struct QuietLog {
    QuietLog() { setLogSink([](std::string_view, bool) {}); }  // a line a message would measure the log
};

// One keeper on its scene, connected, and a peer that counts its answers.
struct Show : QuietLog {
    std::string topic = "kest-bench/" + backends::DesktopSystem({".", "."}, "").newGuid();
    testing::ShowPeer peer;
    testing::LightWorld light;

    explicit Show(int port) : peer(port, topic), light(port, topic) {
        waitAnswers(1);  // the keeper's announcement
    }
    bool waitAnswers(long count) { return peer.heardInAll(count, 20); }
    long answerCount() { return peer.answersInAll(); }
    bool send(const std::string& payload, int qos) { return peer.send(payload, qos); }
};

void reportPercentiles(benchmark::State& state, std::vector<double>& microseconds, const char* prefix) {
    std::sort(microseconds.begin(), microseconds.end());
    auto at = [&](double q) { return microseconds[std::size_t(q * double(microseconds.size() - 1))]; };
    state.counters[std::string(prefix) + "median_us"] = at(0.5);
    state.counters[std::string(prefix) + "p99_us"] = at(0.99);
}

// Bursts of 1000 messages no phone acts on (each is still answered); the time until all are answered.
void BM_LightAnsweredPerSecond(benchmark::State& state) {
    int port = brokerPort();
    if (!port) return state.SkipWithError("no broker: run scripts/services start");
    Show show(port);
    const int qos = int(state.range(0));
    constexpr int kBurst = 1000;
    long sent = 0;
    for (auto _ : state) {
        long before = show.answerCount();
        for (int i = 0; i < kBurst; ++i)
            while (!show.send("FFFFFFFF<x>" + std::to_string(i), qos)) std::this_thread::yield();
        if (!show.waitAnswers(before + kBurst)) return state.SkipWithError("answers missing");
        sent += kBurst;
    }
    // Once each: a message delivered twice would be answered twice (the 1 is the announcement).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (show.answerCount() > 1 + sent) return state.SkipWithError("answers doubled");
    state.counters["answered_per_s"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
    // What the broker sent past the client's 64 unreleased QoS 2 messages, kept back in its guard.
    state.counters["most_held_kb"] = double(show.light.mqtt.mostHeldBytes()) / 1024;
}
BENCHMARK(BM_LightAnsweredPerSecond)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// One message at a time: publication to its status answer.
void BM_LightRoundTrip(benchmark::State& state) {
    int port = brokerPort();
    if (!port) return state.SkipWithError("no broker: run scripts/services start");
    Show show(port);
    const int qos = int(state.range(0));
    std::vector<double> trips;
    for (auto _ : state) {
        long before = show.answerCount();
        auto start = Clock::now();
        show.send("FFFFFFFF<x>trip", qos);
        if (!show.waitAnswers(before + 1)) return state.SkipWithError("no answer");
        trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    reportPercentiles(state, trips, "");
}
BENCHMARK(BM_LightRoundTrip)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

// A colour published at a random moment of a 60 Hz frame loop, to the end of the frame that
// shows it. Up to one frame is waiting for that frame to start; the goal is the next frame.
void BM_LightColourToFrame(benchmark::State& state) {
    int port = brokerPort();
    if (!port) return state.SkipWithError("no broker: run scripts/services start");
    Show show(port);
    auto* camera = &show.light.camera();
    std::vector<double> delays;
    std::vector<double> frames;
    int shade = 0;
    for (auto _ : state) {
        shade = (shade + 1) % 200;
        const float red = float(shade + 1) / 256;
        // Frames run on this thread on a 60 Hz beat; the colour leaves mid-frame from another.
        auto period = std::chrono::microseconds(16667);
        auto nextFrame = Clock::now() + period;
        std::this_thread::sleep_until(nextFrame - period / 2 + std::chrono::microseconds(std::rand() % 8000));
        auto sentAt = Clock::now();
        show.send("FFFFFFFF<c>" + std::to_string(red) + ",0,0", 0);
        int framesRun = 0;
        while (std::abs(camera->color.r - red) > 1e-5f && framesRun < 30) {
            std::this_thread::sleep_until(nextFrame);
            nextFrame += period;
            show.light.world->step(1.f / 60);
            ++framesRun;
        }
        delays.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sentAt).count());
        frames.push_back(framesRun);
    }
    reportPercentiles(state, delays, "");
    std::sort(frames.begin(), frames.end());
    state.counters["frames_max"] = frames.back();
}
BENCHMARK(BM_LightColourToFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace
