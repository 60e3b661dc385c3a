// The AR trigger's figures. Recognize: one new frame matched on the worker (1280×720 and
// 1920×1080, the target in view or not). TriggerFrame: a whole frame of the "Trigger" screen on
// the frame thread while the worker matches (a fresh camera frame each pass), against the
// 1 ms it may take. RecognitionRate: 200 random views of the targets (tilt up to 45°, scale
// 0.25–1, turn ±30°, blur, noise, JPEG quality 60) and 200 frames without them; found and
// false_finds count them. ClipStart: a local clip from play() to its first picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <thread>

#include "backends/camera/thread_frame_worker.hpp"
#include "backends/gstreamer/gst_video_player.hpp"
#include "backends/opencv/orb_matching.hpp"
#include "camera_feed.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "scenes/simple_scenes.hpp"
#include "support/fake_platform.hpp"
#include "target_views.hpp"

namespace {

using namespace kest;
using ar_pictures::TargetKind;

std::unique_ptr<platform::TargetMatcher> learn(const engine::Picture& target) {
    std::string error;
    auto m = backends::OrbMatching().learn({target.rgba.data(), target.width, target.height}, error);
    if (!m) throw std::runtime_error(error);
    return m;
}

void Recognize(benchmark::State& state) {
    const auto target = ar_pictures::makeTarget(TargetKind::StageBackdrop);
    auto matcher = learn(target);
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto frame = state.range(2) ? ar_pictures::makeView(target, {.width = w, .height = h, .scale = 0.5f,
                                                                       .tiltDegrees = 25, .noise = 4, .jpegQuality = 60})
                                      : ar_pictures::makeScene(4, w, h);
    int found = 0;
    for (auto _ : state) found += matcher->find({frame.rgba.data(), frame.width, frame.height}).has_value();
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

// Hands a fresh copy of one frame each time it is asked, as the camera's thread does.
struct StillCamera : bench::BackCamera {
    platform::CameraFrame frame;
    std::optional<platform::CameraFrame> takeFrame() override { return frame; }
};

void TriggerFrame(benchmark::State& state) {
    setLogSink([](std::string_view, bool) {});
    struct Screen : testing::FakePlatform {
        StillCamera camera;
        backends::OrbMatching matching;
        backends::ThreadFrameWorker worker;
        engine::World world{[this] {
            auto s = bench::withCamera(services(), camera, worker);
            s.imageMatching = &matching;
            return s;
        }(), settings()};
    } screen;
    const auto target = ar_pictures::makeTarget(TargetKind::Lantern);
    const auto view = ar_pictures::makeView(ar_pictures::makeTarget(TargetKind::StageBackdrop),
                                            {.width = int(state.range(0)), .height = int(state.range(1))});
    screen.camera.frame = {.width = view.width, .height = view.height, .rgba = view.rgba};
    screen.system.shipped = KEST_SOURCE_DIR "/data";
    auto& gm = flow::GameManager::Instance(screen.world);
    screen.world.step(1.f / 60);
    gm.msnInfo.emplace().trigger.push_back({.and_triggers = {{.tgr_type = "ar", .tgr_content = {.marker = "lantern"}}}});
    screen.world.registerScene("Trigger", [](engine::World& w) { scenes::buildTriggerScene(w, {.title = "AR"}); });
    screen.world.loadSceneNow("Trigger");
    for (int i = 0; i < 30; ++i) {  // the target learnt, the worker matching
        screen.world.step(1.f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto _ : state) {
        state.PauseTiming();
        platform::CameraFrame copy = screen.camera.frame;  // the camera thread's copy, not the frame thread's
        state.ResumeTiming();
        benchmark::DoNotOptimize(copy);
        screen.world.step(1.f / 60);
    }
    state.counters["budget_ms"] = 1;
}

void RecognitionRate(benchmark::State& state) {
    const TargetKind kinds[] = {TargetKind::StageBackdrop, TargetKind::StallSign, TargetKind::Lantern};
    std::vector<engine::Picture> targets;
    std::vector<std::unique_ptr<platform::TargetMatcher>> matchers;
    for (auto k : kinds) {
        targets.push_back(ar_pictures::makeTarget(k));
        matchers.push_back(learn(targets.back()));
    }
    int found = 0, falseFinds = 0;
    for (auto _ : state) {
        std::mt19937 r(2026);
        std::uniform_real_distribution<float> u(0, 1);
        for (int i = 0; i < 200; ++i) {
            const std::size_t k = std::size_t(i) % 3;
            ar_pictures::ViewOptions o{.scale = 0.25f + 0.75f * u(r), .rotationDegrees = -30 + 60 * u(r),
                                       .tiltDegrees = -45 + 90 * u(r), .blurSigma = 1.5f * u(r), .noise = 6 * u(r),
                                       .jpegQuality = 60, .backgroundSeed = unsigned(1000 + i)};
            // Kept inside the frame: a target cut by the frame's edge is not what is measured here.
            const float room = std::max(0.f, 0.5f - 0.5f * o.scale * float(targets[k].width) / targets[k].height * 720 / 1280);
            o.shiftX = (u(r) - 0.5f) * room, o.shiftY = (u(r) - 0.5f) * std::max(0.f, 0.5f - 0.5f * o.scale);
            const auto view = ar_pictures::makeView(targets[k], o);
            found += matchers[k]->find({view.rgba.data(), view.width, view.height}).has_value();
            // A frame without any target, and for each matcher a view of another target.
            const auto other = i % 2 ? ar_pictures::makeScene(unsigned(5000 + i), 1280, 720)
                                     : ar_pictures::makeView(targets[(k + 1) % 3], {.scale = o.scale, .backgroundSeed = unsigned(7000 + i)});
            falseFinds += matchers[k]->find({other.rgba.data(), other.width, other.height}).has_value();
        }
    }
    state.counters["found_percent"] = benchmark::Counter(found / 2.0, benchmark::Counter::kAvgIterations);
    state.counters["false_finds"] = benchmark::Counter(falseFinds, benchmark::Counter::kAvgIterations);
}

void ClipStart(benchmark::State& state) {
    setLogSink([](std::string_view, bool) {});
    backends::GstVideoPlayer player;
    double worst = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto clip = player.play(KEST_SOURCE_DIR "/tools/devserver/demo/clips/stall.webm");
        while (!clip->takeFrame() && clip->state() != platform::ClipState::Failed)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        state.PauseTiming();
        clip.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}

BENCHMARK(Recognize)->Args({1280, 720, 1})->Args({1280, 720, 0})->Args({1920, 1080, 1})->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TriggerFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(RecognitionRate)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ClipStart)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
