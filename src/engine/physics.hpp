#pragma once
// Physics bodies for contacts. Colliders are upright cylinders (tiles lie on the board);
// contacts are found with a uniform grid, so a step costs about the number of bodies.
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/contact_grid.hpp"
#include "engine/math.hpp"
#include "engine/pooled.hpp"

namespace kest::engine {

class Collider : public BehaviourOf<Collider>, public Pooled<Collider> {
public:
    float radius = 0.25f;
    float halfHeight = 0.05f;
};

// A body moves by its velocity unless kinematic. Contacts are reported only for pairs with at
// least one body that is not kinematic, and once when the pair starts touching.
class Body : public BehaviourOf<Body>, public Pooled<Body> {
public:
    Vec3 velocity;
    bool kinematic = false;
};

class World;

class Physics {
public:
    // Moves bodies, finds pairs that started touching this step and tells both objects.
    void step(World& world, float dt);

private:
    // What the pair test reads of one collider.
    struct Shape {
        float x, y, z, radius, halfHeight;
        bool moves;  // a body that is not kinematic
    };
    std::vector<SceneObject*> objects_;  // this step's colliders, in the world's order
    std::vector<Shape> shapes_;          // of objects_, in the same order
    std::vector<Shape> packed_;          // the same in grid-cell order
    ContactGrid grid_;
    std::vector<std::uint64_t> now_;                           // pairs touching in this step
    std::vector<std::pair<std::size_t, std::size_t>> started_;  // of them, those new (objects_ indices)
    std::unordered_set<std::uint64_t> touching_;  // pairs of object ids (ordered, packed)
    std::unordered_set<std::uint64_t> nowTouching_;
};

}  // namespace kest::engine
