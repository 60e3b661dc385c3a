/*
 * Runs one worker's phones until the board's phase is Stop. runWorker deals the phones out to
 * frame threads, and each of these makes its phones at a steady rate, steps them and counts the
 * frames. The network loops are shared by all the frame threads, so they are made before the
 * threads and freed after the join.
 */
#include "crowd_worker.hpp"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "backends/system/desktop_system.hpp"
#include "phone.hpp"

namespace kest::crowd {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::microseconds(16667);

struct FrameThreadPlan {
    std::vector<int> phones;  // crowd-wide numbers
    double perSecond = 0;     // how fast it makes them
};

// Phones are made, stepped and destroyed on this one thread.
void runFrames(const CrowdOptions& options, const FrameThreadPlan& plan,
               std::vector<std::unique_ptr<backends::EventLoop>>& loops, Board& board, WorkerSlot& slot) {
    backends::DesktopSystem system({".", "."}, "crowd");
    std::vector<std::unique_ptr<Phone>> phones;
    const auto start = Clock::now();
    auto next = start;
    while (board.phase.load() != Phase::Stop) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // The extra 1 makes the first phone due at once; at 500 a second, 51 are due after 0.1 s.
        // A late frame makes up all the phones it owes.
        for (std::size_t due = std::min(plan.phones.size(), std::size_t(elapsed * plan.perSecond) + 1);
             phones.size() < due;) {
            const int number = plan.phones[phones.size()];
            // The crowd-wide number picks the broker, so the turn carries on across threads and
            // workers.
            const BrokerAddress& broker = options.brokers[std::size_t(number) % options.brokers.size()];
            PhoneSetup setup{broker.host, broker.port, options.topic};
            phones.push_back(std::make_unique<Phone>(setup, system, *loops[std::size_t(number) % loops.size()], board, slot));
        }
        for (auto& phone : phones) phone->frame(1.f / 60);
        slot.frames.fetch_add(long(phones.size()), std::memory_order_relaxed);
        next += kFrame;
        if (next < Clock::now()) next = Clock::now();  // a late frame is not caught up
        std::this_thread::sleep_until(next);
    }
    // Judged before the phones are cleared, because destroying a phone closes its connection.
    const int published = board.lastColour.load();
    for (auto& phone : phones) {
        if (phone->received() == published) slot.complete.fetch_add(1);
        if (phone->dark()) slot.dark.fetch_add(1);
    }
    phones.clear();
}

}  // namespace

void runWorker(const CrowdOptions& options, int index, int first, int count, Board& board) {
    WorkerSlot& slot = board.workers[index];
    // Must be read before any loop or phone exists, as the report subtracts it.
    slot.rssBaseKb = residentKb();
    std::vector<std::unique_ptr<backends::EventLoop>> loops;
    for (int i = 0; i < options.networkThreads; ++i) loops.push_back(std::make_unique<backends::EventLoop>());
    std::vector<FrameThreadPlan> plans(std::size_t(options.frameThreads));
    // With first 100, five phones and two threads, one gets 100, 102 and 104, the other 101 and
    // 103.
    for (int i = 0; i < count; ++i) plans[std::size_t(i) % plans.size()].phones.push_back(first + i);
    // Each thread gets its share of the crowd's rate: 2500 of 10000 phones at 1000 a second makes
    // 250 a second.
    for (auto& plan : plans) plan.perSecond = options.connectRate * double(plan.phones.size()) / options.phones;
    std::vector<std::thread> threads;
    // The threads hold references into plans and loops, so neither may change until they are
    // joined.
    for (auto& plan : plans) threads.emplace_back([&] { runFrames(options, plan, loops, board, slot); });
    // Memory is taken a second into the show, with every phone made and connected.
    while (board.phase.load() == Phase::Connecting) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    slot.rssKb = residentKb();
    for (auto& t : threads) t.join();
    loops.clear();
    // Set last, so whoever sees it finds the frame threads ended and their counts final.
    slot.done = true;
}

}  // namespace kest::crowd
