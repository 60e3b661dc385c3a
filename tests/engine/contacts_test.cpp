#include <gtest/gtest.h>

#include "engine/world.hpp"

using namespace kest::engine;

namespace {
struct Touches : BehaviourOf<Touches> {
    std::vector<std::string> with;
    void OnContact(SceneObject& other) override { with.push_back(other.name); }
};

Touches& body(World& w, const char* name, Vec3 at, bool kinematic = false) {
    auto& o = w.create(name);
    o.localPosition = at;
    o.add<Collider>().radius = 0.25f;
    o.add<Body>().kinematic = kinematic;
    return o.add<Touches>();
}
}  // namespace

TEST(Contacts, FireOnceOnBothWhenBodiesStartTouching) {
    World world;
    auto& a = body(world, "a", {0, 0, 0});
    auto& b = body(world, "b", {0.45f, 0, 0});
    auto& far = body(world, "far", {3, 0, 0});
    world.stepFrames(3);
    EXPECT_EQ(a.with, (std::vector<std::string>{"b"}));
    EXPECT_EQ(b.with, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(far.with.empty());
}

TEST(Contacts, TwoKinematicBodiesDoNotReport) {
    World world;
    auto& a = body(world, "a", {0, 0, 0}, true);
    body(world, "b", {0.1f, 0, 0}, true);
    world.step(1.f / 60);
    EXPECT_TRUE(a.with.empty());
}

TEST(Contacts, HeightSeparatesBodies) {
    World world;
    auto& a = body(world, "a", {0, 0, 0});
    auto& above = world.create("above");
    above.localPosition = {0, 2.7f, 0};
    above.add<Collider>();
    above.add<Body>();
    world.step(1.f / 60);
    EXPECT_TRUE(a.with.empty());
    above.localPosition = {0, 0.05f, 0};
    world.step(1.f / 60);
    EXPECT_EQ(a.with.size(), 1u);
}
