#pragma once
// What the crowd's processes share: one page set mapped before the workers are forked. The
// conductor writes the phase and the moment of every colour it publishes; each worker keeps its
// counters and delay histograms in a slot of its own, which the conductor reads for the
// progress line and the report. Every field is a lock-free atomic, so it works across processes.
#include <atomic>
#include <cstdint>

namespace kest::crowd {

constexpr int kMaxWorkers = 32;
constexpr int kMaxColours = 1 << 16;  // colour numbers of one run

// Delays in steps of 0.1 ms up to 20 s; a longer one counts in the last step.
struct Histogram {
    static constexpr int kSteps = 200000;
    std::atomic<std::uint32_t> counts[kSteps];
    std::atomic<std::int64_t> maxMicros;
    std::atomic<std::uint64_t> total;

    void add(std::int64_t micros);
};

struct WorkerSlot {
    std::atomic<int> phones;        // made so far
    std::atomic<int> connected;     // connected now
    std::atomic<int> everConnected; // phones connected at least once
    std::atomic<long> failures;     // attempts that failed or connections that dropped
    std::atomic<long> reconnects;   // connections after a phone's first
    std::atomic<long> colours;      // colours received, each phone each colour once
    std::atomic<long> duplicates;   // a colour a phone had already received
    std::atomic<long> answers;      // status answers the phones published
    std::atomic<long> textsRight;   // a text shown on the phone it named
    std::atomic<long> textsWrong;   // a text shown on any other phone
    std::atomic<int> complete;      // at the end: phones that received every colour
    std::atomic<int> dark;          // at the end: phones that lost the broker and showed no colour since
    std::atomic<long> rssBaseKb, rssKb;  // the worker's memory before its phones and with them
    std::atomic<long> frames;       // frames stepped, over all its frame threads
    std::atomic<bool> done;
    Histogram arrival;   // publication to the phone's network thread
    Histogram shown;     // publication to the end of the frame that shows it
    Histogram recovery;  // a phone's lost connection to its next colour shown
};

enum class Phase : int { Connecting, Show, Stop };

struct Board {
    std::atomic<Phase> phase;
    std::atomic<int> lastColour;                        // colours published so far, numbered from 1
    std::atomic<std::int64_t> publishedAt[kMaxColours];  // steady-clock nanoseconds
    std::atomic<int> textsSent;
    WorkerSlot workers[kMaxWorkers];
};

// Zeroed shared memory for the board; null when it cannot be mapped.
Board* mapBoard();

std::int64_t nowNanos();
long residentKb();  // this process's resident memory

}  // namespace kest::crowd
