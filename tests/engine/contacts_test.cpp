#include <gtest/gtest.h>

#include <random>
#include <set>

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

// The grid must find exactly the pairs that testing every pair finds.
TEST(Contacts, GridAgreesWithTestingEveryPair) {
    World world;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-4, 4), height(0, 0.2f);
    std::vector<Touches*> bodies;
    std::vector<Vec3> at;
    for (int i = 0; i < 300; ++i) {
        Vec3 p{spread(random), height(random), spread(random) * (i % 3 == 0 ? 0.1f : 1.f)};
        bodies.push_back(&body(world, ("b" + std::to_string(i)).c_str(), p, i % 4 == 0));
        at.push_back(p);
    }
    world.step(1.f / 60);
    for (int i = 0; i < 300; ++i) {
        std::set<std::string> expected;
        for (int j = 0; j < 300; ++j) {
            if (i == j || (i % 4 == 0 && j % 4 == 0)) continue;  // two kinematic bodies never report
            float dx = at[i].x - at[j].x, dz = at[i].z - at[j].z;
            if (dx * dx + dz * dz < 0.25f && std::abs(at[i].y - at[j].y) < 0.1f) expected.insert("b" + std::to_string(j));
        }
        std::set<std::string> found(bodies[i]->with.begin(), bodies[i]->with.end());
        EXPECT_EQ(found, expected) << "body " << i;
    }
}
