// The virtual clock against the world's timers and tasks: it skips time only when nothing but
// timers waits and no outside work is pending, never past a due timer, and in the timers' order.
#include "engine/virtual_clock.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/awaitables.hpp"
#include "engine/world.hpp"

using namespace kest::engine;

namespace {

struct Fired {
    std::string name;
    double at = 0;
};

struct ClockWorld : ::testing::Test {
    World world;
    SceneObject& owner = world.create("owner");
    std::vector<Fired> fired;
    IoHold held;

    Task<> timer(std::string name, double after) {
        co_await seconds(after);
        fired.push_back({name, world.time()});
    }
    // Frames until `count` timers have fired; a bound keeps a broken clock from hanging the test.
    void runUntilFired(VirtualClock& clock, std::size_t count) {
        for (int frames = 0; fired.size() < count && frames < 100000; ++frames) clock.frame();
        ASSERT_EQ(fired.size(), count);
    }
};

TEST_F(ClockWorld, OnlyTimersWaitingTimeSkipsToEachDueMomentInTheirOrder) {
    auto wallStart = std::chrono::system_clock::now();
    VirtualClock clock(world);
    owner.start(timer("late", 7));
    owner.start(timer("first", 1));
    owner.start(timer("tie A", 2.5));
    owner.start(timer("tie B", 2.5));
    runUntilFired(clock, 4);

    std::vector<std::string> order;
    for (const Fired& f : fired) order.push_back(f.name);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "tie A", "tie B", "late"}));
    for (const Fired& f : fired) {
        double due = f.name == "late" ? 7 : f.name == "first" ? 1 : 2.5;
        EXPECT_NEAR(f.at, due, 1e-9) << f.name;
    }
    // Three skips and a frame for each due moment, not 60 frames a second.
    EXPECT_LT(world.frameCount(), 10u);
    EXPECT_NEAR(clock.skippedSeconds(), 7 - 3.0 / 60, 1e-6);
    // The wall clock follows the world's time.
    EXPECT_GE(world.now() - wallStart, std::chrono::seconds(7));
}

// Whatever may act in the next frame keeps every frame: the timer still fires at its moment,
// after 60 frames a second of world time. (Outside work under way paces them in real time.)
struct Busy {
    const char* what;
    std::function<void(ClockWorld&)> make;
};

void PrintTo(const Busy& busy, std::ostream* out) { *out << busy.what; }

class SomethingElseCanRun : public ClockWorld, public ::testing::WithParamInterface<Busy> {};

TEST_P(SomethingElseCanRun, NoFrameIsSkipped) {
    GetParam().make(*this);
    VirtualClock clock(world);
    owner.start(timer("timer", 0.5));
    runUntilFired(clock, 1);
    EXPECT_NEAR(fired[0].at, 0.5, 1.0 / 60);
    EXPECT_NEAR(double(world.frameCount()), 30, 1);
    EXPECT_EQ(clock.skippedSeconds(), 0);
}

struct Updater : BehaviourOf<Updater> {
    int updates = 0;
    void Update() override { ++updates; }
};

Task<> everyFrame(int& frames) {
    for (;;) {
        ++frames;
        co_await nextFrame();
    }
}

int frames = 0;
bool never = false;

INSTANTIATE_TEST_SUITE_P(
    VirtualClock, SomethingElseCanRun,
    ::testing::Values(
        Busy{"a task waiting for each frame", [](ClockWorld& w) { w.owner.start(everyFrame(frames)); }},
        Busy{"a behaviour that updates", [](ClockWorld& w) { w.world.create("animated").add<Updater>(); }},
        Busy{"a task waiting for a condition",
             [](ClockWorld& w) {
                 auto waits = []() -> Task<> { co_await until([] { return never; }); };
                 w.owner.start(waits());
             }},
        Busy{"outside work under way", [](ClockWorld& w) { w.held = w.world.holdIo(); }}),
    [](const auto& info) {
        std::string name;
        for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A hold let go on another thread ends the real-time stretch: the next quiet stretch is skipped.
TEST_F(ClockWorld, AHoldLetGoOnAnotherThreadLetsTheClockSkipAgain) {
    VirtualClock clock(world);
    IoHold hold = world.holdIo();
    EXPECT_TRUE(world.ioPending());
    owner.start(timer("timer", 30));
    for (int i = 0; i < 6; ++i) clock.frame();
    EXPECT_EQ(clock.skippedSeconds(), 0);
    std::thread([&hold] { hold.release(); }).join();
    EXPECT_FALSE(world.ioPending());
    runUntilFired(clock, 1);
    EXPECT_NEAR(fired[0].at, 30, 1e-9);
    EXPECT_GT(clock.skippedSeconds(), 29);
}

// An answer posted to the hand-over queue but not yet drained counts as pending: the frame
// that drains it comes before any skip.
TEST_F(ClockWorld, WorkWaitingInTheHandOverQueueRunsBeforeTimeSkips) {
    VirtualClock clock(world);
    owner.start(timer("timer", 10));
    double drainedAt = -1;
    std::thread([post = world.poster(), this, &drainedAt] { post([this, &drainedAt] { drainedAt = world.time(); }); }).join();
    EXPECT_TRUE(world.ioPending());
    clock.frame();
    EXPECT_NEAR(drainedAt, 1.0 / 60, 1e-9);
    runUntilFired(clock, 1);
    EXPECT_NEAR(fired[0].at, 10, 1e-9);
}

// A service awaited with engine::callback holds the gauge until its answer is back.
TEST_F(ClockWorld, AnAwaitedCallbackHoldsUntilItsAnswerIsDelivered) {
    Done<int> pending;
    int answer = 0;
    auto ask = [&]() -> Task<> {
        auto start = [&](Done<int> done) { pending = std::move(done); };
        answer = co_await callback<int>(start);
    };
    owner.start(ask());
    EXPECT_TRUE(world.ioPending());
    std::thread([&pending] { pending(42); }).join();
    EXPECT_TRUE(world.ioPending());  // answered, not yet delivered
    world.step(1.f / 60);
    EXPECT_EQ(answer, 42);
    EXPECT_FALSE(world.ioPending());
}

}  // namespace
