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

class GlideAwaiter;

// A body moves by its velocity unless kinematic. Contacts are reported only for pairs with at
// least one body that is not kinematic, and once when the pair starts touching.
class Body : public BehaviourOf<Body>, public Pooled<Body> {
public:
    Vec3 velocity;
    bool kinematic = false;

    Body() = default;
    Body(const Body&) = default;
    ~Body() override;

private:
    friend class Physics;
    friend class GlideAwaiter;
    // A task's way to a point (engine/glide.hpp), kept here, beside what the step reads anyway,
    // so that a glide costs the step no other memory until it arrives. A copy glides nowhere.
    struct Glide {
        GlideAwaiter* waiter = nullptr;  // none: not gliding
        Vec3 velocity;                   // along the way, whether kinematic or not
        Vec3 target;
        Glide() = default;
        Glide(const Glide&) {}
        Glide& operator=(const Glide&) { return *this; }
    };
    Glide glide_;
};

class World;

class Physics {
public:
    // Moves bodies, finds pairs that started touching this step and tells both objects.
    void step(World& world, float dt);

private:
    // One step of a glide; once past its target the body stops and its task goes on next frame.
    static void glide(World& world, SceneObject& o, Body& body, float dt);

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
