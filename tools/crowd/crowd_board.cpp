/*
 * Provides the shared memory, clock and memory reading that the crowd's processes measure with.
 * The board must be mapped before the fork, so that parent and workers see the same pages.
 */
#include "crowd_board.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace kest::crowd {

// A delay of 4250 microseconds goes to step 42. Clamping at both ends keeps the index inside the
// array.
void Histogram::add(std::int64_t micros) {
    micros = std::max<std::int64_t>(0, micros);
    counts[std::min<std::int64_t>(micros / 100, kSteps - 1)].fetch_add(1, std::memory_order_relaxed);
    total.fetch_add(1, std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once the stored maximum is at least micros,
    // whichever thread wrote it.
    for (std::int64_t seen = maxMicros; micros > seen && !maxMicros.compare_exchange_weak(seen, micros);) {
    }
}

Board* mapBoard() {
    // Anonymous shared pages start zeroed, which is every atomic's starting value.
    void* at = ::mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return at == MAP_FAILED ? nullptr : static_cast<Board*>(at);
}

// The steady clock is common to all processes of the machine, so a worker can subtract a time the
// conductor stored.
std::int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace kest::crowd
