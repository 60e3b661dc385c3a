/*
 * Sums the workers' slots into one JSON report and prints the main figures from it. main calls
 * makeReport after it has waited for the workers, so the counters no longer move while they are
 * read. Delays come from histograms merged step by step, since percentiles of single workers could
 * not be combined afterwards. printSummary reads only the report, so both outputs show the same
 * figures.
 */
#include "crowd_report.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

namespace kest::crowd {
namespace {

// One frame at 60 Hz, about 16.67 ms, used to turn delays into frames.
constexpr double kFrameMs = 1000.0 / 60;

// p50, p99 and max in milliseconds of one histogram summed over the workers.
nlohmann::json percentiles(const Board& board, int workers, Histogram WorkerSlot::*which) {
    // The merged counts take 200000 entries of 8 bytes, about 1.6 MB, so they live on the heap.
    std::vector<std::uint64_t> counts(Histogram::kSteps, 0);
    std::uint64_t total = 0;
    std::int64_t most = 0;
    for (int w = 0; w < workers; ++w) {
        const Histogram& h = board.workers[w].*which;
        for (int i = 0; i < Histogram::kSteps; ++i) counts[std::size_t(i)] += h.counts[i];
        total += h.total;
        most = std::max<std::int64_t>(most, h.maxMicros);
    }
    auto at = [&](double q) {
        // The rank is the position of the wanted delay in sorted order: with 10 delays, p50 is the
        // 5th and p99 the 10th.
        const std::uint64_t rank = std::uint64_t(std::ceil(q * double(total)));
        std::uint64_t seen = 0;
        // The answer is the upper edge of the step that reaches the rank, so a delay of 4.13 ms in
        // step 41 reads as 4.2 ms. Delays past 20 s all read as 20000 ms here, while max keeps the
        // exact value.
        for (int i = 0; i < Histogram::kSteps; ++i)
            if ((seen += counts[std::size_t(i)]) >= std::max<std::uint64_t>(rank, 1)) return (i + 1) * 0.1;
        return 0.0;
    };
    // Without delays only the count is given; readers must check for the percentile keys before
    // using them.
    if (total == 0) return {{"count", 0}};
    return {{"count", total}, {"p50", at(0.5)}, {"p99", at(0.99)}, {"max", double(most) / 1000}};
}

// Pointers to atomic<long> and atomic<int> members are different types, so each needs its own
// overload.
long total(const Board& board, int workers, std::atomic<long> WorkerSlot::*field) {
    long sum = 0;
    for (int w = 0; w < workers; ++w) sum += board.workers[w].*field;
    return sum;
}
long total(const Board& board, int workers, std::atomic<int> WorkerSlot::*field) {
    long sum = 0;
    for (int w = 0; w < workers; ++w) sum += board.workers[w].*field;
    return sum;
}

}  // namespace

nlohmann::json makeReport(const CrowdOptions& options, int workers, const Board& board, const ConductorFigures& figures) {
    nlohmann::json brokers = nlohmann::json::array();
    for (const auto& b : options.brokers) brokers.push_back(b.host + ":" + std::to_string(b.port));
    // Colours are numbered from 1, so the last number is also how many were published. Held as a
    // long, it makes the expected total below a long product too.
    const long published = board.lastColour;
    // Each worker's memory from before its loops and phones is taken off. A growth of 500000 KB
    // over 10000 phones gives 50 KB per phone.
    const long rss = total(board, workers, &WorkerSlot::rssKb) - total(board, workers, &WorkerSlot::rssBaseKb);
    // The average frame rate of one phone over connecting, show and drain: 66000 frames of 100
    // phones in 11 s give 60. The max keeps a connectSeconds of -1 from shortening the time.
    const double frameRate = figures.showSeconds > 0 ? double(total(board, workers, &WorkerSlot::frames)) / options.phones /
                                                           (figures.showSeconds + figures.drainSeconds + std::max(0.0, figures.connectSeconds))
                                                     : 0;
    nlohmann::json shown = percentiles(board, workers, &WorkerSlot::shown);
    nlohmann::json frames = {{"count", shown["count"]}};
    // Rounded up to whole frames: 42 ms is 2.52 frames and reads as 3. Keys missing from an empty
    // histogram stay missing here.
    for (const char* key : {"p50", "p99", "max"})
        if (shown.contains(key)) frames[key] = std::ceil(shown[key].get<double>() / kFrameMs);
    return {
        {"phones", options.phones},
        {"workers", workers},
        {"brokers", brokers},
        {"topic", options.topic},
        {"show_s", figures.showSeconds},
        {"drain_s", figures.drainSeconds},
        {"connect",
         {{"all_connected_s", figures.connectSeconds},
          {"ever_connected", total(board, workers, &WorkerSlot::everConnected)},
          {"connected_at_end", total(board, workers, &WorkerSlot::connected)},
          {"failures", total(board, workers, &WorkerSlot::failures)},
          {"reconnects", total(board, workers, &WorkerSlot::reconnects)}}},
        {"colours",
         {{"published", published},
          {"rate_per_s", options.rate},
          {"received", total(board, workers, &WorkerSlot::colours)},
          {"expected", published * options.phones},
          {"phones_with_every_colour", total(board, workers, &WorkerSlot::complete)},
          {"duplicates", total(board, workers, &WorkerSlot::duplicates)}}},
        {"arrival_ms", percentiles(board, workers, &WorkerSlot::arrival)},
        {"shown_ms", shown},
        {"shown_frames", frames},
        {"frames_per_s", frameRate},
        {"texts",
         {{"sent", figures.textsSent},
          {"shown_on_their_phone", total(board, workers, &WorkerSlot::textsRight)},
          {"shown_elsewhere", total(board, workers, &WorkerSlot::textsWrong)}}},
        {"answers",
         {{"sent", total(board, workers, &WorkerSlot::answers)},
          {"heard_in_show", figures.answersHeard},
          {"heard_per_s", figures.showSeconds > 0 ? double(figures.answersHeard) / (figures.showSeconds + figures.drainSeconds) : 0}}},
        {"recovery_ms", percentiles(board, workers, &WorkerSlot::recovery)},
        {"dark_at_end", total(board, workers, &WorkerSlot::dark)},
        {"memory", {{"worker_rss_kb", rss}, {"kb_per_phone", double(rss) / options.phones}}},
    };
}

// The report must come from makeReport or hold the same keys: on a const json, operator[] does not
// add a missing key, and reading one is undefined.
void printSummary(const nlohmann::json& report) {
    auto ms = [](const nlohmann::json& p) {
        // A histogram without delays has no p50 and prints as "none".
        if (!p.contains("p50")) return std::string("none");
        char text[96];
        std::snprintf(text, sizeof text, "p50 %.1f / p99 %.1f / max %.1f ms", p["p50"].get<double>(),
                      p["p99"].get<double>(), p["max"].get<double>());
        return std::string(text);
    };
    const auto& c = report["connect"];
    const auto& colours = report["colours"];
    std::fprintf(stderr, "crowd: %d phones, all connected in %.1f s, %ld failures, %ld reconnects\n",
                 report["phones"].get<int>(), c["all_connected_s"].get<double>(), c["failures"].get<long>(),
                 c["reconnects"].get<long>());
    std::fprintf(stderr, "crowd: %ld colours, %ld of %ld received, %ld phones got every one, %ld duplicates\n",
                 colours["published"].get<long>(), colours["received"].get<long>(), colours["expected"].get<long>(),
                 colours["phones_with_every_colour"].get<long>(), colours["duplicates"].get<long>());
    std::fprintf(stderr, "crowd: arrival %s; shown %s (%.1f frames/s)\n", ms(report["arrival_ms"]).c_str(),
                 ms(report["shown_ms"]).c_str(), report["frames_per_s"].get<double>());
    std::fprintf(stderr, "crowd: answers %ld sent, %.0f/s heard; texts %d sent, %ld on their phone, %ld elsewhere\n",
                 report["answers"]["sent"].get<long>(), report["answers"]["heard_per_s"].get<double>(),
                 report["texts"]["sent"].get<int>(), report["texts"]["shown_on_their_phone"].get<long>(),
                 report["texts"]["shown_elsewhere"].get<long>());
    std::fprintf(stderr, "crowd: recovery %s, %ld phones dark at the end; %.1f KB per phone\n",
                 ms(report["recovery_ms"]).c_str(), report["dark_at_end"].get<long>(),
                 report["memory"]["kb_per_phone"].get<double>());
}

}  // namespace kest::crowd
