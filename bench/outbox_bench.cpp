// What the durable outbox adds to a write: its record and state changes on a real SQLite file
// (recorded as being sent, removed once answered), against the write itself, one POST
// over loopback with curl to a local server, on a connection of its own as writes go. Prints
// the ratio of the outbox's cost to the POST's.
//
//   bench_outbox [--benchmark_...]   the file lives under $TMPDIR (or /tmp): put that on the
//                                    disk whose sync cost is of interest
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <memory>

#include "backends/curl/curl_http.hpp"
#include "backends/sqlite/sqlite_outbox.hpp"
#include "backends/temp_folder.hpp"
#include "engine/log.hpp"
#include "support/loopback_server.hpp"

namespace {

using namespace kest;

const std::string kBody = "msn_id=12&points=10000000000000000000&account=0x358bBB252A5B3735e0E931B7e9c11C1789b684F5";

// A write that leaves at once, as most do: recorded as being sent (one synced commit), then
// removed once answered (not synced on its own). With `wait` it first waits in the queue, as a
// write behind its mission's rewards or after a failed try does: one more synced commit.
void OutboxRecordAndSettle(benchmark::State& state, bool wait) {
    setLogSink([](std::string_view, bool) {});
    testing::TempFolder folder;
    backends::SqliteOutbox outbox(folder.path() / "outbox.db");
    platform::OutboxEntry entry{.endpoint = "api/app/v1/sendRewards", .url = "http://127.0.0.1/api/app/v1/sendRewards",
                                .body = kBody, .group = "mission 12", .createdMs = 1766620000123,
                                .state = wait ? platform::WriteState::Queued : platform::WriteState::Sending};
    for (auto _ : state) {
        auto added = outbox.add(entry);
        auto sending = wait ? outbox.setState(added.id, platform::WriteState::Sending, "being sent") : platform::OutboxWrite{};
        auto removed = outbox.remove(added.id);
        if (!added || !sending || !removed) state.SkipWithError("the outbox refused a change");
    }
}
BENCHMARK_CAPTURE(OutboxRecordAndSettle, leaving_at_once, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(OutboxRecordAndSettle, queued_first, true)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The server's threads wait in a pool, as a real server's do: one started per connection would
// cost the fresh connections more than the client does.
void LoopbackPost(benchmark::State& state) {
    testing::LoopbackServer server;
    server.routes().Post(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"retCode":0})", "application/json");
    });
    server.start();
    backends::CurlHttp http;
    const platform::HttpRequest request{.method = "POST", .url = server.address("/api/app/v1/sendRewards"), .body = kBody,
                                        .contentType = "application/x-www-form-urlencoded", .delivery = platform::Delivery::Once};
    for (auto _ : state) {
        std::promise<platform::HttpResponse> answer;
        http.send(request, [&answer](platform::HttpResponse r) { answer.set_value(std::move(r)); });
        if (!answer.get_future().get().error.empty()) state.SkipWithError("the POST failed");
    }
}
BENCHMARK(LoopbackPost)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The console's lines, and the time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    std::map<std::string, double> microseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.microseconds;
    auto post = t.find("LoopbackPost/real_time");
    for (const char* path : {"leaving_at_once", "queued_first"}) {
        auto outbox = t.find(std::string("OutboxRecordAndSettle/") + path + "/real_time");
        if (outbox != t.end() && post != t.end() && post->second > 0)
            std::cout << "the outbox's cost per write " << path << " is " << outbox->second / post->second
                      << " times a loopback POST's\n";
    }
    benchmark::Shutdown();
}
