// The web view's cost, counted apart from the client's own: the time from load to the
// page's message, the frame loop's GTK pass while idle, and the resident memory of the client
// and of WebKit's helper processes (reported as counters); and a page that floods the client
// with messages: the longest GTK pass and the client's peak memory; and a 60 Hz frame loop that
// makes the view itself and runs GTK in its frames (as the client did before the desktop UI
// module had a thread of its own; bench_webview_open has the client's way): its longest frame.
// Needs an X display (DISPLAY=:97 from scripts/services).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "backends/gtk/gtk_loop.hpp"
#include "backends/webkit/webkit_view.hpp"
#include "frame_pacer.hpp"

namespace {

// Resident kilobytes of a process, from /proc/PID/status.
long residentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

int parentOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    char state;
    int parent = 0;
    rest >> state >> parent;
    return parent;
}

// Resident kilobytes of every process below this one (WebKit's web and network processes).
long helpersKb() {
    long total = 0;
    const int self = ::getpid();
    for (auto& entry : std::filesystem::directory_iterator("/proc")) {
        int pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0 || pid == self) continue;
        for (int p = parentOf(pid), hops = 0; p > 1 && hops < 8; p = parentOf(p), ++hops)
            if (p == self) {
                total += residentKb(pid);
                break;
            }
    }
    return total;
}

struct Page {
    std::filesystem::path file = std::filesystem::temp_directory_path() / "kest-webview-bench.html";
    Page() {
        std::ofstream(file) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><h1>活動公告</h1>"
                               "<p>歡迎參加城市探索！</p><script>"
                               "window.webkit.messageHandlers.kest.postMessage('ready')</script></body></html>";
    }
    ~Page() { std::filesystem::remove(file); }
};

void pumpUntil(const bool& flag) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!flag && std::chrono::steady_clock::now() < end) {
        kest::backends::gtk::iterate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_LoadPageUntilItsMessage(benchmark::State& state) {
    if (!kest::backends::gtk::start()) {
        state.SkipWithError("no X display (DISPLAY=:97 after scripts/services start)");
        return;
    }
    Page page;
    const long clientBefore = residentKb(::getpid());
    kest::backends::WebKitView view;
    long client = 0, helpers = 0;
    for (auto _ : state) {
        bool heard = false;
        view.open({[&](const std::string&) { heard = true; }, {}, {}}, {});
        view.setMargins(0, 115, 0, 115);
        view.setVisible(true);
        view.load("file://" + page.file.string());
        pumpUntil(heard);
        if (!heard) state.SkipWithError("the page sent nothing");
        state.PauseTiming();
        client = residentKb(::getpid());
        helpers = helpersKb();
        view.close();
        state.ResumeTiming();
    }
    state.counters["client_MB"] = double(client) / 1024;
    state.counters["client_growth_MB"] = double(client - clientBefore) / 1024;
    state.counters["webkit_helpers_MB"] = double(helpers) / 1024;
}
BENCHMARK(BM_LoadPageUntilItsMessage)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the frame loop pays every frame for GTK's main context with a page open and idle.
void BM_IdleGtkPass(benchmark::State& state) {
    if (!kest::backends::gtk::start()) {
        state.SkipWithError("no X display");
        return;
    }
    Page page;
    kest::backends::WebKitView view;
    bool loaded = false;
    view.open({{}, {}, [&](const std::string&) { loaded = true; }}, {});
    view.setVisible(true);
    view.load("file://" + page.file.string());
    pumpUntil(loaded);
    for (auto _ : state) kest::backends::gtk::iterate();
}
BENCHMARK(BM_IdleGtkPass)->Unit(benchmark::kMicrosecond);

// Peak resident kilobytes of this process.
long peakKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// 100,000 short messages and one of 100 MB; the pass of the frame loop that takes longest.
void BM_PageFlood(benchmark::State& state) {
    if (!kest::backends::gtk::start()) {
        state.SkipWithError("no X display");
        return;
    }
    const auto file = std::filesystem::temp_directory_path() / "kest-webview-flood.html";
    std::ofstream(file) << "<!DOCTYPE html><html><body><script>const k = window.webkit.messageHandlers.kest;"
                           "for (let i = 0; i < 100000; ++i) k.postMessage('m' + i);"
                           "k.postMessage('x'.repeat(100 * 1024 * 1024)); k.postMessage('end');</script></body></html>";
    kest::backends::WebKitView view;
    double worstMs = 0;
    long heard = 0;
    for (auto _ : state) {
        bool ended = false;
        view.open({[&](const std::string& m) {
                       ++heard;
                       if (m == "end") ended = true;
                   },
                   {},
                   {}},
                  {});
        view.load("file://" + file.string());
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!ended && std::chrono::steady_clock::now() < end) {
            auto start = std::chrono::steady_clock::now();
            kest::backends::gtk::iterate();
            worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!ended) state.SkipWithError("the page never ended");
        view.close();
    }
    std::filesystem::remove(file);
    state.counters["worst_pass_ms"] = worstMs;
    state.counters["messages_heard"] = double(heard);
    state.counters["client_peak_MB"] = double(peakKb()) / 1024;
}
BENCHMARK(BM_PageFlood)->Unit(benchmark::kMillisecond)->Iterations(1);

// The page opened in a frame of the loop, GTK's main context run in every frame.
void BM_FramesWhileAPageOpensOnTheFrameThread(benchmark::State& state) {
    if (!kest::backends::gtk::start()) {
        state.SkipWithError("no X display");
        return;
    }
    Page page;
    kest::backends::WebKitView view;
    FramePacer pacer;
    for (auto _ : state) {
        bool heard = false;
        pacer.frame([&] {
            view.open({[&](const std::string&) { heard = true; }, {}, {}}, {});
            view.setMargins(0, 115, 0, 115);
            view.setVisible(true);
            view.load("file://" + page.file.string());
        });
        for (auto end = FramePacer::Clock::now() + std::chrono::seconds(30); !heard && FramePacer::Clock::now() < end;)
            pacer.frame([] { kest::backends::gtk::iterate(); });
        if (!heard) state.SkipWithError("the page sent nothing");
        view.close();
    }
    state.counters["longest_frame_ms"] = pacer.longestGapMs();
    state.counters["longest_frame_work_ms"] = pacer.longestWorkMs();
}
BENCHMARK(BM_FramesWhileAPageOpensOnTheFrameThread)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
