/*
 * Checks which bodies a world step reports as touching, and how often. body() places an object
 * with a collider, a body and a Touches, which notes the name passed in each contact. The tests
 * step a world and compare those names with pairs given by hand or found by testing every pair.
 * The rule they apply is that two bodies touch when their distance on the x-z plane is less than
 * the sum of their radii and their heights are close, unless both are kinematic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "engine/world.hpp"

using namespace kest::engine;

namespace {
// Names are kept in order of arrival and with repeats, so a contact told twice shows up as two
// entries.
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
    // 0.45 is within the reach of 0.5, and 3 is far outside it. Three steps with a single entry
    // show that a lasting contact is reported only when it starts.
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
    // At 0.1 apart these overlap deeply, so only the two kinematic flags can explain the silence.
    body(world, "b", {0.1f, 0, 0}, true);
    world.step(1.f / 60);
    EXPECT_TRUE(a.with.empty());
}

TEST(Contacts, HeightSeparatesBodies) {
    World world;
    auto& a = body(world, "a", {0, 0, 0});
    auto& above = world.create("above");
    // Directly above a, so on the plane the two coincide and only the height can keep them apart.
    above.localPosition = {0, 2.7f, 0};
    above.add<Collider>();
    above.add<Body>();
    world.step(1.f / 60);
    EXPECT_TRUE(a.with.empty());
    // Moved between steps to a height difference of 0.05. The list was empty after the first step,
    // so the one entry must come from the second.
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
        // A third of the bodies have z squeezed to within 0.4 of zero, which makes a crowded strip
        // beside sparse ground. Heights up to 0.2 put pairs on both sides of the 0.1 limit used
        // below.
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
            // 0.25 is the reach of 0.5 squared, which saves a square root. Offsets of 0.3 and 0.3
            // give 0.18 and touch; 0.4 and 0.4 give 0.32 and do not.
            if (dx * dx + dz * dz < 0.25f && std::abs(at[i].y - at[j].y) < 0.1f) expected.insert("b" + std::to_string(j));
        }
        // A set drops repeats, so this test is about which pairs are found; the next one also
        // checks that none is told twice.
        std::set<std::string> found(bodies[i]->with.begin(), bodies[i]->with.end());
        EXPECT_EQ(found, expected) << "body " << i;
    }
}

// Layouts where a grid that walks only its occupied cells could miss or repeat a pair: a single
// column or row, cells left empty between groups, bodies on cell borders and in diagonal
// neighbours, one crowded cell, mixed radii and kinematic bodies among moving ones. Each is
// checked against testing every pair, over two steps (a pair that stays touching is told once).
TEST(Contacts, OccupiedCellsFindEveryPairOnce) {
    struct Spot {
        Vec3 at;
        float radius = 0.25f;
        bool kinematic = false;
    };
    // At a step of 0.45 each body touches its direct neighbours but not the next ones, 0.9 away,
    // so 12 bodies make 11 pairs.
    auto line = [](Vec3 step, int count) {
        std::vector<Spot> spots;
        for (int i = 0; i < count; ++i) spots.push_back({{step.x * float(i), 0, step.z * float(i)}});
        return spots;
    };
    // Adds nine bodies in a square, 0.4 apart: those side by side touch, while diagonal ones,
    // about 0.57 apart, do not. The list is taken and returned by value so that calls can be
    // nested to build two groups.
    auto cluster = [](std::vector<Spot> spots, Vec3 at) {
        for (float dx : {0.f, 0.4f, 0.8f})
            for (float dz : {0.f, 0.4f, 0.8f}) spots.push_back({{at.x + dx, 0, at.z + dz}});
        return spots;
    };
    const struct {
        const char* name;
        std::vector<Spot> spots;
    } layouts[] = {
        {"one column", line({0, 0, 0.45f}, 12)},
        {"one row", line({0.45f, 0, 0}, 12)},
        {"two groups, empty cells between", cluster(cluster({}, {0, 0, 0}), {9, 0, 7})},
        // Cells are 0.5 wide from the lowest x and z: four bodies around the corner of four cells,
        // and one on the far edge of the box.
        {"cell borders and diagonals",
         {{{0, 0, 0}}, {{0.49f, 0, 0.49f}}, {{0.51f, 0, 0.49f}}, {{0.49f, 0, 0.51f}}, {{0.51f, 0, 0.51f}},
          {{0.5f, 0, 1.f}}, {{1.f, 0, 0.5f}}, {{2.f, 0, 2.f}}, {{1.6f, 0, 2.f}}}},
        {"one crowded cell", line({0.01f, 0, 0.01f}, 10)},
        {"mixed radii", {{{0, 0, 0}, 1.f}, {{1.2f, 0, 0}}, {{0, 0, 1.3f}}, {{-1.2f, 0, -0.3f}}, {{3, 0, 3}}, {{3.3f, 0, 3}, 0.1f}}},
        {"kinematic among moving",
         {{{0, 0, 0}, 0.25f, true}, {{0.1f, 0, 0}, 0.25f, true}, {{0.3f, 0, 0}}, {{0.6f, 0, 0}, 0.25f, true}, {{0.6f, 0, 0.4f}}}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        World world;
        std::vector<Touches*> bodies;
        for (std::size_t i = 0; i < layout.spots.size(); ++i) {
            const Spot& s = layout.spots[i];
            Touches& t = body(world, ("b" + std::to_string(i)).c_str(), s.at, s.kinematic);
            // body() has set 0.25; the layout's own radius replaces it before the first step, so
            // no step sees the old one.
            t.object().get<Collider>()->radius = s.radius;
            bodies.push_back(&t);
        }
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < layout.spots.size(); ++i)
            for (std::size_t j = 0; j < layout.spots.size(); ++j) {
                const Spot& a = layout.spots[i];
                const Spot& b = layout.spots[j];
                // The reach is the sum of both radii: the body of radius 1 reaches 1.25, and so
                // touches the one 1.2 away but not the one at 1.3. The loops visit each pair in
                // both directions, because a contact is reported to both bodies.
                float dx = a.at.x - b.at.x, dz = a.at.z - b.at.z, reach = a.radius + b.radius;
                if (i != j && !(a.kinematic && b.kinematic) && dx * dx + dz * dz < reach * reach)
                    expected.push_back("b" + std::to_string(i) + "-b" + std::to_string(j));
            }
        world.stepFrames(2);
        std::vector<std::string> found;
        for (std::size_t i = 0; i < bodies.size(); ++i)
            for (const std::string& other : bodies[i]->with) found.push_back("b" + std::to_string(i) + "-" + other);
        // The order of reports does not matter here, so both lists are sorted. Unlike sets they
        // keep repeats, and a pair told twice makes them differ.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        // Without this, a layout in which nothing touches would pass while proving nothing.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(found, expected);
    }
}
