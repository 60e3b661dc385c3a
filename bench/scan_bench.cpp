// The camera scanning step against a bare ZXing-cpp call on the same frames (1280×720 and
// 1920×1080, a code of 300 pixels in a noisy scene, and a frame without a
// code), and a whole frame of the QR trigger screen while it scans (decode and logic) against
// the 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <random>

#include "backends/zxing/zxing_qr.hpp"
#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "scenes/trigger_qr_scene.hpp"
#include "support/fake_platform.hpp"
#include "trigger/camera_scanner.hpp"

namespace {

using namespace kest;

platform::CameraFrame sceneFrame(int width, int height, bool withCode) {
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

// Hands the same frame to the scanner again and again, as a camera delivering a still scene.
struct StillCamera : platform::Camera {
    platform::CameraFrame frame;
    std::vector<platform::CameraDevice> devices() override { return {{"back", false}}; }
    bool start(const std::string&, int, int) override { return true; }
    void stop() override {}
    bool isPlaying() const override { return true; }
    std::optional<platform::CameraFrame> takeFrame() override { return frame; }
};

void BareZxing(benchmark::State& state) {
    auto f = sceneFrame(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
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

// A camera that hands over the frame the benchmark put in front of it, once.
struct OneFrame : platform::Camera {
    std::optional<platform::CameraFrame> next;
    std::vector<platform::CameraDevice> devices() override { return {{"back", false}}; }
    bool start(const std::string&, int, int) override { return true; }
    void stop() override {}
    bool isPlaying() const override { return true; }
    std::optional<platform::CameraFrame> takeFrame() override { return std::exchange(next, std::nullopt); }
};

// One scanning step on a fresh frame each pass; the frame's copy (the camera's work, done on
// its own thread) is left out of the timing.
void ScanStep(benchmark::State& state) {
    setLogSink([](std::string_view, bool) {});
    const auto frame = sceneFrame(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    OneFrame feed;
    backends::ZxingQr qr;
    trigger::CameraScanner scanner;
    scanner.open(&feed, &qr, 540, 960);
    engine::RawImage preview;
    int found = 0;
    auto onText = [&](const std::string&) { ++found; };
    for (auto _ : state) {
        state.PauseTiming();
        feed.next = frame;
        state.ResumeTiming();
        scanner.scanStep(&preview, onText);
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

// A whole frame of the matching screen shown a code that is not its own: it decodes, logs
// " Not Matching!" and scans on.
void ScanningFrame(benchmark::State& state) {
    setLogSink([](std::string_view, bool) {});
    struct Screen : testing::FakePlatform {
        StillCamera camera;
        backends::ZxingQr qr;
        engine::World world{[this] {
            auto s = services();
            s.camera = &camera;
            s.qr = &qr;
            return s;
        }(), settings()};
    } screen;
    screen.camera.frame = sceneFrame(int(state.range(0)), int(state.range(1)), true);
    screen.prefs.values["COOKIE"] = "laravel_session=bench";
    auto& gm = flow::GameManager::Instance(screen.world);
    screen.world.step(1.f / 60);
    auto& msn = gm.msnInfo.emplace();
    msn.trigger.push_back({.and_triggers = {{.tgr_type = "qrcode", .tgr_content = {.content = "OTHER", .type = "matching"}}}});
    screen.world.registerScene("trigger_qr_match", scenes::buildTriggerQrScene);
    screen.world.loadSceneNow("trigger_qr_match");
    screen.world.step(1.f / 60);
    for (auto _ : state) screen.world.step(1.f / 60);
    state.counters["budget_ms"] = 1000.0 / 60;
}

#define SIZES(withCode) ->Args({1280, 720, withCode})->Args({1920, 1080, withCode})
BENCHMARK(BareZxing) SIZES(1) SIZES(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanStep) SIZES(1) SIZES(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanningFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
