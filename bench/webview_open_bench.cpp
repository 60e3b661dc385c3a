// The frame loop while the client's web view opens a page, as the client has it: through the
// desktop UI module, whose thread loads GTK and WebKit and makes the view. A 60 Hz loop of
// frames asks for the page in its first frame and runs until the page's message; counters:
// the longest frame (start to start) and the longest work of a frame. The first open also
// loads the module; the warm ones find it loaded. Needs an X display (DISPLAY=:97).
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "backends/desktop_ui/desktop_ui.hpp"
#include "backends/desktop_ui/desktop_web_view.hpp"
#include "frame_pacer.hpp"

namespace {

using kest::backends::DesktopUi;
using kest::backends::DesktopWebView;

// One module thread for the whole run, as in the client.
DesktopUi& ui() {
    static DesktopUi instance({.module = KEST_DESKTOP_UI_MODULE});
    return instance;
}

struct Page {
    std::filesystem::path file = std::filesystem::temp_directory_path() / "kest-webview-open-bench.html";
    Page() {
        std::ofstream(file) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><h1>活動公告</h1>"
                               "<script>window.webkit.messageHandlers.kest.postMessage('ready')</script></body></html>";
    }
    ~Page() { std::filesystem::remove(file); }
};

void openPages(benchmark::State& state) {
    Page page;
    DesktopWebView view(ui());
    FramePacer pacer;
    for (auto _ : state) {
        std::atomic<bool> heard = false, unavailable = false;
        pacer.frame([&] {
            view.open({[&](const std::string&) { heard = true; }, {}, {}, [&](const std::string&) { unavailable = true; }}, {});
            view.setMargins(0, 115, 0, 115);
            view.setVisible(true);
            view.load("file://" + page.file.string());
        });
        for (auto end = FramePacer::Clock::now() + std::chrono::seconds(30);
             !heard && !unavailable && FramePacer::Clock::now() < end;)
            pacer.frame([&] { view.setHost(0, 540, 960); });
        if (!heard) state.SkipWithError(unavailable ? "the desktop UI module is not there" : "the page sent nothing");
        view.close();
    }
    state.counters["longest_frame_ms"] = pacer.longestGapMs();
    state.counters["longest_frame_work_ms"] = pacer.longestWorkMs();
    state.counters["frames"] = pacer.frames();
}

void BM_FramesWhileTheFirstPageOpens(benchmark::State& state) { openPages(state); }
BENCHMARK(BM_FramesWhileTheFirstPageOpens)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FramesWhileAPageOpens(benchmark::State& state) { openPages(state); }
BENCHMARK(BM_FramesWhileAPageOpens)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
