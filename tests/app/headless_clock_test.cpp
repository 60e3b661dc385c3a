// The driver's steps count seconds of the run's clock: on the virtual clock a `wait` takes its
// virtual seconds, skipped without frames when nothing else runs.
#include <gtest/gtest.h>

#include "app/driver.hpp"
#include "app/frame_loop.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace kest;

TEST(HeadlessClock, TheDriversWaitCountsVirtualSeconds) {
    kest::testing::LogCapture log;
    engine::World world;
    auto status = app::startDriver(world, app::parseDriverScript("wait 30\nwait 0.5\n"));
    std::uint64_t frames = 0;
    app::runHeadless(world, {.keepRunning = [&] { return *status == app::DriverStatus::Running && ++frames < 100000; },
                             .clock = engine::ClockKind::Virtual});
    EXPECT_EQ(*status, app::DriverStatus::Passed) << log.all();
    // 30.5 s of the world's time, of which only a few frames were stepped.
    EXPECT_NEAR(world.time(), 30.5, 2.0 / 60);
    EXPECT_LT(world.frameCount(), 20u);
}

}  // namespace
