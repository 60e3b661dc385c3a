// Tiles flying in, stopping on contact, flying away and being pressed.
#include "engine/physics.hpp"
#include "hex_fixture.hpp"

namespace kest::testing {
namespace {

using engine::Vec3;

TEST_F(HexTest, TileReachesItsPlaceExactlyAfterDistanceOverSpeed) {
    for (int missionId : {0, 1}) {
        SCOPED_TRACE("mission " + std::to_string(missionId));
        const Vec3 start{2.04f, 0, 1.1778f}, place{0.51f, 0, 0.2944f};
        auto& t = tile(start, place, missionId);
        // A negative value means not there yet. If the tile never arrives, it stays at -1 and
        // fails the lower bound below.
        double arrived = -1;
        for (int frame = 1; frame <= 60 && arrived < 0; ++frame) {
            world.step(1.f / 60);
            // The comparison is exact, so the last step has to land on the place itself, neither
            // overshooting nor stopping a rounding error away.
            if (t.object().position().exactlyEquals(place)) arrived = frame / 60.0;
        }
        // 1.7667 units at 4 units/s take 0.4417 s; the frames land on it within two of 1/60 s.
        EXPECT_GE(arrived, 0.44);
        EXPECT_LE(arrived, 0.47);
        // Mission 1 flies away towards a fixed point instead of its start.
        EXPECT_TRUE(t.startPos.exactlyEquals(missionId == 1 ? Vec3{5, 0, 0} : start));
        // The next round uses the same path, and a tile left resting at the end of it would stop
        // the new one on contact.
        world.destroy(t.object());
        world.step(1.f / 60);
    }
}

TEST_F(HexTest, TilesThatTouchOnTheWayInBothStopThere) {
    // The two targets lie past each other, so the tiles must meet near the origin. Closing the gap
    // from 4 to 0.54 at 0.133 a frame takes about 26 frames, or 0.43 s, which fits into the 0.5 s
    // stepped below.
    auto& a = tile({-2, 0, 0}, {1, 0, 0});
    auto& b = tile({2, 0, 0}, {-1, 0, 0});
    world.stepSeconds(0.5);
    const Vec3 atA = a.object().position(), atB = b.object().position();
    world.stepSeconds(1);
    EXPECT_TRUE(a.object().position().exactlyEquals(atA));
    EXPECT_TRUE(b.object().position().exactlyEquals(atB));
    // Stopped in the first frame their colliders (0.27 each) overlapped; they close 0.133 a frame.
    EXPECT_LT(distance(atA, atB), 0.54f);
    // The margin of 0.14 is just over one frame of closing, so a stop that came a frame late would
    // fail.
    EXPECT_GT(distance(atA, atB), 0.54f - 0.14f);
    for (auto* t : {&a, &b}) {
        ASSERT_TRUE(t->rb);
        EXPECT_TRUE(t->rb->kinematic);
        EXPECT_FALSE(t->moveTask.running());
    }
    EXPECT_TRUE(log.hasPrefix("hex contact: "));
}

TEST_F(HexTest, BodiesNotTaggedHexDoNotStopATile) {
    // The post stands in the middle of the tile's path and has a collider and a body, so the
    // missing tag is what lets the tile pass. Its 3 units take 0.75 s of the 1 s stepped.
    auto& post = world.create("post");
    post.localPosition = {0, 0, 0};
    post.add<engine::Collider>();
    post.add<engine::Body>();
    auto& t = tile({-2, 0, 0}, {1, 0, 0});
    world.stepSeconds(1);
    EXPECT_TRUE(t.object().position().exactlyEquals({1, 0, 0}));
}

TEST_F(HexTest, FlyingAwayRecedesAtTwiceTheSpeedPerMessageAndRemovesTheTile) {
    for (int messages : {1, 2}) {
        SCOPED_TRACE(std::to_string(messages) + " FlyAway");
        auto& t = restingTile();
        // This handle turns false once the object is gone; the reference to the tile must not be
        // used after that.
        auto ref = t.object().self();
        for (int i = 0; i < messages; ++i) t.object().send("FlyAway");
        // The first step gets the tile moving, so both measured positions lie in flight.
        world.step(1.f / 60);
        const Vec3 before = t.object().position();
        world.step(1.f / 60);
        // Messages add up: one gives 8 / 60 = 0.133 units a frame, two give 0.267.
        EXPECT_NEAR(distance(t.object().position(), before), 8.f * float(messages) / 60, 1e-4f);
        world.stepSeconds(0.5);
        EXPECT_FALSE(ref);
    }
}

TEST_F(HexTest, PressShrinksForOneFrameOnlyOnceReleasedHasRun) {
    for (bool releasedFirst : {false, true}) {
        SCOPED_TRACE(releasedFirst ? "released first" : "never released");
        auto& t = restingTile();
        // An unusual height, so that the check after the press shows that y is left alone while x
        // shrinks to 0.9.
        t.object().localScale.y = 1.5f;
        if (releasedFirst) t.object().send("Released");
        t.object().send("Pressed");
        EXPECT_FLOAT_EQ(t.object().localScale.x, 0.9f);
        EXPECT_FLOAT_EQ(t.object().localScale.y, 1.5f);
        // With an earlier release the scale is back at 1 by now; without one the tile stays at
        // 0.9.
        world.stepFrames(2);
        EXPECT_FLOAT_EQ(t.object().localScale.x, releasedFirst ? 1.f : 0.9f);
        EXPECT_FLOAT_EQ(t.object().localScale.z, releasedFirst ? 1.f : 0.9f);
        world.destroy(t.object());
        world.step(1.f / 60);
    }
}

}  // namespace
}  // namespace kest::testing
