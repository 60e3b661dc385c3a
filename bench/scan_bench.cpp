// The camera scanning loop against a bare ZXing-cpp call on the same frames (1280×720 and
// 1920×1080, a code of 300 pixels in a noisy scene, and a frame without a code):
// - ScanStep: a new frame through the whole loop, from the scanning pass through the decode on
//   the frame worker to the text handed back, against BareZxing;
// - ScanningFrame: the frame thread's time of a whole frame of the QR trigger screen while it
//   scans, paced at 60 Hz with a 30 fps camera, against the 16.7 ms frame budget; its counters
//   say how many new frames there were and how many were decoded; TableGameFrame, the same for
//   the table game's player;
// - CodeToWelcome: from a code entering the view of a 30 fps camera to the screen's welcome,
//   frames paced at 60 Hz, against one camera frame plus one decode;
// - BareZxing, ScanningFrame and CodeToWelcome also on camera-like frames (…Of/camera_like),
//   where the reader has less to look at than in the noise;
// - ReaderEffort: ZXing-cpp with and without its "try harder" search (arg 1 / 0) on 200
//   camera-like 1080p views of a code (small, turned, tilted, blurred, noisy, JPEG): the time a
//   decode takes against the share of views read, the trade a faster decoder would make.
#include <benchmark/benchmark.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <atomic>
#include <random>
#include <thread>

#include "backends/camera/thread_frame_worker.hpp"
#include "backends/zxing/zxing_qr.hpp"
#include "camera_feed.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "scenes/table_game_scene.hpp"
#include "scenes/trigger_qr_scene.hpp"
#include "support/fake_platform.hpp"
#include "target_views.hpp"
#include "trigger/camera_scanner.hpp"

namespace {

using namespace kest;
using Clock = std::chrono::steady_clock;

// What the frames show around the code: grey with a fresh level at every pixel (the reader's
// worst case: edges everywhere), or a scene of shapes and letters seen like a camera's picture
// (the code a quarter of the frame's height, a little turned and tilted, blur, noise, JPEG).
enum class Look { Noise, CameraLike };

platform::CameraFrame cameraLikeFrame(int width, int height, bool withCode) {
    engine::Picture picture;
    if (withCode) {
        const auto bitmap = backends::ZxingQr().encode("KEST-DEMO-0003", 400);
        const engine::Picture code{.width = bitmap.size, .height = bitmap.size, .rgba = bitmap.rgba};
        picture = ar_pictures::makeView(code, {.width = width, .height = height, .scale = 0.25f, .rotationDegrees = 8,
                                               .tiltDegrees = 15, .blurSigma = 0.8f, .noise = 3, .jpegQuality = 80,
                                               .backgroundSeed = 21});
    } else {
        picture = ar_pictures::makeScene(21, width, height);
    }
    return {.width = picture.width, .height = picture.height, .rgba = std::move(picture.rgba)};
}

platform::CameraFrame sceneFrame(int width, int height, bool withCode, Look look = Look::Noise) {
    if (look == Look::CameraLike) return cameraLikeFrame(width, height, withCode);
    platform::CameraFrame f;
    f.width = width;
    f.height = height;
    f.rgba.assign(std::size_t(width) * height * 4, 255);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> grey(110, 150);
    for (std::size_t i = 0; i < f.rgba.size(); i += 4) f.rgba[i] = f.rgba[i + 1] = f.rgba[i + 2] = std::uint8_t(grey(random));
    if (withCode) {
        const int size = 300;
        auto code = backends::ZxingQr().encode("KEST-DEMO-0003", size);
        const int x0 = (width - size) / 2, y0 = (height - size) / 2;
        for (int y = 0; y < size; ++y)
            std::copy_n(&code.rgba[std::size_t(y) * size * 4], size * 4, &f.rgba[(std::size_t(y + y0) * width + x0) * 4]);
    }
    return f;
}

// ZXing that counts the decodes it finished, for a benchmark that waits for one.
struct CountingQr : backends::ZxingQr {
    std::atomic<int> finished{0};
    std::optional<std::string> decode(const std::uint8_t* rgba, int width, int height) override {
        auto out = ZxingQr::decode(rgba, width, height);
        ++finished;
        return out;
    }
};

// A camera that hands over the frame the benchmark put in front of it, once: a real camera
// moves its frame out, so the copy stays out of the frame thread's time.
struct OneFrame : bench::BackCamera {
    std::optional<platform::CameraFrame> next;
    std::uint64_t delivered = 0;
    std::optional<platform::CameraFrame> takeFrame() override {
        if (next) next->sequence = ++delivered;
        return std::exchange(next, std::nullopt);
    }
};

// A camera at 30 frames a second of real time, whose frames show the code from `codeFrom` on.
struct ClockedCamera : bench::BackCamera {
    platform::CameraFrame without, with;
    Clock::time_point began = Clock::now(), codeFrom = Clock::time_point::max();
    std::int64_t last = -1;
    static constexpr double kFps = 30;
    std::optional<platform::CameraFrame> takeFrame() override {
        auto n = std::int64_t(std::chrono::duration<double>(Clock::now() - began).count() * kFps);
        if (n == last) return std::nullopt;
        last = n;
        auto shotAt = began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n / kFps));
        return shotAt >= codeFrom ? with : without;
    }
};

void BareZxingOf(benchmark::State& state, Look look) {
    auto f = sceneFrame(int(state.range(0)), int(state.range(1)), state.range(2) != 0, look);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    int found = 0;
    for (auto _ : state) {
        auto result = ZXing::ReadBarcode(ZXing::ImageView(f.rgba.data(), f.width, f.height, ZXing::ImageFormat::RGBX), hints);
        found += result.isValid();
        benchmark::DoNotOptimize(result);
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
void BareZxing(benchmark::State& state) { BareZxingOf(state, Look::Noise); }

void ScanStep(benchmark::State& state) {
    setLogSink([](std::string_view, bool) {});
    const bool withCode = state.range(2) != 0;
    const auto frame = sceneFrame(int(state.range(0)), int(state.range(1)), withCode);
    OneFrame feed;
    CountingQr qr;
    backends::ThreadFrameWorker worker;
    engine::World world{engine::Services{.camera = &feed, .qr = &qr, .frameWorker = &worker}};
    trigger::CameraScanner scanner;
    scanner.open(world, 540, 960);
    engine::RawImage preview;
    int found = 0;
    auto pass = [&] {
        world.step(1.f / 60);
        scanner.scanStep(&preview, [&](const std::string&) { ++found; });
    };
    for (auto _ : state) {
        state.PauseTiming();
        feed.next = frame;
        const int decoded = qr.finished, before = found;
        state.ResumeTiming();
        pass();
        while (qr.finished == decoded) std::this_thread::yield();
        if (withCode)
            while (found == before) pass();
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

// The matching screen for "KEST-DEMO-0003" with a stored member, on the real worker.
struct Screen : testing::FakePlatform {
    platform::Camera& camera;
    CountingQr reader;
    backends::ThreadFrameWorker worker;
    engine::World world;
    explicit Screen(platform::Camera& c)
        : camera(c), world([this] {
              auto s = bench::withCamera(services(), camera, worker);
              s.qr = &reader;
              return s;
          }(), settings()) {
        prefs.values["COOKIE"] = "laravel_session=bench";
        prefs.values["mbrInfo"] = R"({"actId":1,"msnId":1,"isSuccess":true,"msg":"","data":{"username":"王小華","group":"藍隊"}})";
        auto& gm = flow::GameManager::Instance(world);
        world.step(1.f / 60);
        auto& msn = gm.msnInfo.emplace();
        msn.trigger.push_back(
            {.and_triggers = {{.tgr_type = "qrcode", .tgr_content = {.content = "KEST-DEMO-0003", .type = "matching"}}}});
        world.registerScene("trigger_qr_match", scenes::buildTriggerQrScene);
        world.registerScene("keeper_question", [](engine::World&) {});
        open();
    }
    void open() {
        world.loadSceneNow("trigger_qr_match");
        world.step(1.f / 60);
    }
    bool welcomed() { return world.find("MsgText")->get<engine::Text>()->text.starts_with("歡迎您"); }
};

constexpr auto kTick = std::chrono::microseconds(16667);

// Steps `world` at 60 Hz of real time with `feed` given `frame` every other frame, timing the
// frame thread's steps alone; the number of frames given.
std::int64_t pacedFrames(benchmark::State& state, OneFrame& feed, const platform::CameraFrame& frame, engine::World& world) {
    std::int64_t given = 0, i = 0;
    auto due = Clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        due += kTick;
        std::this_thread::sleep_until(due);
        if (i++ % 2 == 0) {
            feed.next = frame;
            ++given;
        }
        state.ResumeTiming();
        world.step(1.f / 60);
    }
    return given;
}

// The frame thread's share: a new frame every other frame, each decoded on the worker meanwhile;
// the screen sees a code that is not its own, so it scans on.
void ScanningFrameOf(benchmark::State& state, Look look) {
    setLogSink([](std::string_view, bool) {});
    OneFrame feed;
    Screen screen(feed);
    auto& msn = *flow::GameManager::Instance(screen.world).msnInfo;
    msn.trigger[0].and_triggers[0].tgr_content.content = "OTHER";
    const auto frame = sceneFrame(int(state.range(0)), int(state.range(1)), true, look);
    const std::int64_t given = pacedFrames(state, feed, frame, screen.world);
    state.counters["budget_ms"] = 1000.0 / 60;
    state.counters["new_frames"] = double(given);
    state.counters["decodes"] = double(screen.reader.finished);
}
void ScanningFrame(benchmark::State& state) { ScanningFrameOf(state, Look::Noise); }

// The same share for the table game's player, who reads the host's code and scans on.
void TableGameFrame(benchmark::State& state) {
    setLogSink([](std::string_view, bool) {});
    struct Game : testing::FakePlatform {
        OneFrame feed;
        CountingQr reader;
        backends::ThreadFrameWorker worker;
        engine::World world{[this] {
            auto s = bench::withCamera(services(), feed, worker);
            s.qr = &reader;
            return s;
        }(), settings()};
    } game;
    game.world.registerScene("TableGame", scenes::buildTableGameScene);
    game.world.loadSceneNow("TableGame");
    game.world.step(1.f / 60);
    game.world.find("JoinGame")->get<engine::Button>()->onClick();
    const auto frame = sceneFrame(int(state.range(0)), int(state.range(1)), true);
    const std::int64_t given = pacedFrames(state, game.feed, frame, game.world);
    state.counters["budget_ms"] = 1000.0 / 60;
    state.counters["new_frames"] = double(given);
    state.counters["decodes"] = double(game.reader.finished);
}

void CodeToWelcomeOf(benchmark::State& state, Look look) {
    setLogSink([](std::string_view, bool) {});
    ClockedCamera camera;
    camera.without = sceneFrame(int(state.range(0)), int(state.range(1)), false, look);
    camera.with = sceneFrame(int(state.range(0)), int(state.range(1)), true, look);
    Screen screen(camera);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> phase(0, 33333);
    double worst = 0;
    for (auto _ : state) {
        screen.open();
        camera.codeFrom = Clock::now() + std::chrono::milliseconds(100) + std::chrono::microseconds(phase(random));
        auto due = Clock::now();
        while (!screen.welcomed()) {
            due += kTick;
            std::this_thread::sleep_until(due);
            screen.world.step(1.f / 60);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - camera.codeFrom).count();
        worst = std::max(worst, seconds * 1e3);
        state.SetIterationTime(seconds);
        camera.codeFrom = Clock::time_point::max();
    }
    state.counters["worst_ms"] = worst;
    state.counters["camera_frame_ms"] = 1000.0 / ClockedCamera::kFps;
}
void CodeToWelcome(benchmark::State& state) { CodeToWelcomeOf(state, Look::Noise); }

void ReaderEffort(benchmark::State& state) {
    const auto bitmap = backends::ZxingQr().encode("KEST-DEMO-0003", 400);
    const engine::Picture code{.width = bitmap.size, .height = bitmap.size, .rgba = bitmap.rgba};
    std::vector<engine::Picture> views;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 0; i < 200; ++i)
        views.push_back(ar_pictures::makeView(
            code, {.width = 1920, .height = 1080, .scale = 0.08f + 0.3f * u(random), .rotationDegrees = 360 * u(random),
                   .tiltDegrees = -40 + 80 * u(random), .shiftX = (u(random) - 0.5f) * 0.5f,
                   .shiftY = (u(random) - 0.5f) * 0.4f, .blurSigma = 1.5f * u(random), .noise = 8 * u(random),
                   .jpegQuality = 60, .backgroundSeed = unsigned(300 + i)}));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(state.range(0) != 0);
    std::size_t next = 0;
    int found = 0, decodes = 0;
    for (auto _ : state) {
        const auto& v = views[next++ % views.size()];
        found += ZXing::ReadBarcode(ZXing::ImageView(v.rgba.data(), v.width, v.height, ZXing::ImageFormat::RGBX), hints).isValid();
        ++decodes;
    }
    state.counters["found_percent"] = 100.0 * found / decodes;
}

#define SIZES(withCode) ->Args({1280, 720, withCode})->Args({1920, 1080, withCode})
BENCHMARK(BareZxing) SIZES(1) SIZES(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanStep) SIZES(1) SIZES(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanningFrame)->Args({1280, 720})->Args({1920, 1080})->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(TableGameFrame)->Args({1280, 720})->Args({1920, 1080})->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(ReaderEffort)->Arg(1)->Arg(0)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(CodeToWelcome)->Args({1280, 720})->Args({1920, 1080})->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BareZxingOf, camera_like, Look::CameraLike) SIZES(1) SIZES(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanningFrameOf, camera_like, Look::CameraLike)
    ->Args({1280, 720})->Args({1920, 1080})->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CodeToWelcomeOf, camera_like, Look::CameraLike)
    ->Args({1280, 720})->Args({1920, 1080})->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
