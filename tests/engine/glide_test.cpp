/*
 * Flies an object towards a target with glideTo and checks where it is after each fixed step and
 * in which frame the waiting task goes on. flyer() builds the object, flyTo() is the task that
 * awaits the glide and then notes the frame number in wentOnAt, and the tests move time on by
 * stepping the world. An empty wentOnAt therefore means that the task is still waiting or was
 * ended.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/glide.hpp"
#include "engine/world.hpp"
#include "support/log_capture.hpp"

using namespace kest::engine;
using kest::testing::LogCapture;

namespace {

constexpr float kDt = 0.1f;

struct GlideWorld : ::testing::Test {
    World world;
    std::optional<std::uint64_t> wentOnAt;  // the frame the gliding task went on in

    SceneObject& flyer(Vec3 at, bool withBody = true) {
        SceneObject& o = world.create("flyer");
        o.localPosition = at;
        o.add<Collider>();
        if (withBody) o.add<Body>().kinematic = true;  // a glide moves kinematic bodies too
        return o;
    }
    Task<> flyTo(Vec3 target, float speed) {
        co_await glideTo(target, speed);
        wentOnAt = world.frameCount();
    }
};

}  // namespace

TEST_F(GlideWorld, MovesAtItsSpeedEachStepAndGoesOnInTheFrameAfterPassing) {
    // At speed 1 a step of 0.1 s covers 0.1, so ten steps leave 0.05 to go and the eleventh ends
    // at -0.05. The odd start keeps every step clear of the target, where rounding would decide
    // whether it had been passed.
    SceneObject& o = flyer({1.05f, 0, 0});
    o.start(flyTo({0, 0, 0}, 1));
    for (int frame = 1; frame <= 10; ++frame) {
        world.step(kDt);
        EXPECT_NEAR(o.localPosition.x, 1.05f - 0.1f * float(frame), 1e-5f) << "frame " << frame;
    }
    EXPECT_FALSE(wentOnAt);
    world.step(kDt);  // passes the target: stops there, past it
    EXPECT_NEAR(o.localPosition.x, -0.05f, 1e-5f);
    EXPECT_FALSE(wentOnAt);
    world.step(kDt);
    // An empty optional equals no number, so this also fails if the task has not gone on at all.
    EXPECT_EQ(wentOnAt, world.frameCount());
    world.stepFrames(3, kDt);
    EXPECT_NEAR(o.localPosition.x, -0.05f, 1e-5f) << "the body stopped when it passed";
}

TEST_F(GlideWorld, ATaskEndedOnTheWayLeavesItsObjectWhereItIs) {
    SceneObject& o = flyer({3, 0, 0});
    TaskHandle task = o.start(flyTo({0, 0, 0}, 1));
    world.stepFrames(5, kDt);
    o.stop(task);
    const float stoppedAt = o.localPosition.x;
    world.stepFrames(5, kDt);
    EXPECT_FLOAT_EQ(o.localPosition.x, stoppedAt);
    // Five steps of 0.1 from 3 end at 2.5, which shows the glide was under way when its task was
    // stopped.
    EXPECT_NEAR(stoppedAt, 2.5f, 1e-5f);
    EXPECT_FALSE(wentOnAt);
}

TEST_F(GlideWorld, ASecondGlideTakesOverAndTheFirstTaskGoesOnNextFrame) {
    SceneObject& o = flyer({3, 0, 0});
    std::optional<std::uint64_t> firstWentOn;
    // The world and the result come in as parameters, which the coroutine keeps itself; captures
    // would be read through the lambda object, which would then have to outlive the task.
    auto first = [](World& w, std::optional<std::uint64_t>& at) -> Task<> {
        co_await glideTo({0, 0, 0}, 1);
        at = w.frameCount();
    };
    o.start(first(world, firstWentOn));
    world.step(kDt);
    // The target's x is the present 2.9, so the one step at speed 10 moves z by 1 and leaves x
    // alone. Any change in x would come from the first glide.
    o.start(flyTo({o.localPosition.x, 0, 5}, 10));  // a new way, straight along z from where it is
    world.step(kDt);
    EXPECT_EQ(firstWentOn, world.frameCount());
    EXPECT_NEAR(o.localPosition.z, 1.f, 1e-5f);
    EXPECT_NEAR(o.localPosition.x, 2.9f, 1e-5f) << "the first way was left";
}

TEST_F(GlideWorld, WithoutABodyNothingMovesAndTheTaskGoesOnNextFrameSayingWhy) {
    LogCapture log;
    SceneObject& o = flyer({3, 0, 0}, false);
    o.start(flyTo({0, 0, 0}, 1));
    world.step(kDt);
    EXPECT_EQ(wentOnAt, world.frameCount());
    EXPECT_FLOAT_EQ(o.localPosition.x, 3);
    EXPECT_TRUE(log.hasPrefix("glide: flyer has no body and collider to move it"));
}
