#include "engine/physics.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/glide.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace kest::engine {
namespace {

std::uint64_t pairKey(std::uint64_t a, std::uint64_t b) {
    if (a > b) std::swap(a, b);
    return (a << 32) ^ (b & 0xffffffffu);
}

// The objects lie scattered on the heap (their colliders and bodies lie in pools, in the order
// they were made, which the memory's own look-ahead follows): walked one by one, every step
// would wait for a miss. Asking early for the objects a little ahead lets those misses overlap.
void prefetchAhead(const std::vector<SceneObject*>& objects, std::size_t i) {
    constexpr std::size_t kAhead = 16;
    if (i + kAhead >= objects.size()) return;
    // What the step reads of an object lies in its first 64 bytes, on one line or two.
    const char* front = reinterpret_cast<const char*>(objects[i + kAhead]);
    __builtin_prefetch(front);
    __builtin_prefetch(front + 63);
}

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

void Physics::glide(World& world, SceneObject& o, Body& body, float dt) {
    Body::Glide& g = body.glide_;
    o.translate(g.velocity * dt);
    Vec3 ahead = g.target - o.position();
    if (ahead.x * g.velocity.x + ahead.y * g.velocity.y + ahead.z * g.velocity.z > 0) return;
    std::exchange(g.waiter, nullptr)->arrive(world);
}

Body::~Body() {
    if (glide_.waiter) glide_.waiter->bodyGone();
}

void Physics::step(World& world, float dt) {
    // What the pair test reads is copied while the collider and body are in cache: the later
    // passes read these dense arrays only.
    objects_.clear();
    shapes_.clear();
    float maxRadius = 0;
    const std::vector<SceneObject*>& physical = world.physicalObjects();
    for (std::size_t i = 0; i < physical.size(); ++i) {
        prefetchAhead(physical, i);
        SceneObject* o = physical[i];
        Collider* c = o->collider();
        Body* body = o->body();
        if (body && body->glide_.waiter) glide(world, *o, *body, dt);  // as a task moving it would, also while hidden
        if (!c->enabled || !o->liveAndActive()) continue;
        if (body && !body->kinematic && body->velocity.sqrMagnitude() > 0) o->translate(body->velocity * dt);
        Vec3 position = o->position();
        if (!finite(position)) continue;  // no place on the grid, so it touches nothing
        objects_.push_back(o);
        shapes_.push_back({position.x, position.y, position.z, c->radius, c->halfHeight, body && !body->kinematic});
        maxRadius = std::max(maxRadius, c->radius);
    }

    grid_.rebuild(shapes_.size(), std::max(2 * maxRadius, 1e-3f), [&](std::size_t i) { return shapes_[i].x; },
                  [&](std::size_t i) { return shapes_[i].z; });
    // The same, in cell order, so that neighbours lie close in memory.
    packed_.resize(grid_.size());
    for (std::size_t s = 0; s < packed_.size(); ++s) packed_[s] = shapes_[grid_.bodyAt(s)];
    const std::vector<Shape>& packed = packed_;

    std::vector<std::uint64_t>& now = now_;
    std::vector<std::pair<std::size_t, std::size_t>>& started = started_;
    now.clear();
    started.clear();
    grid_.forNearPairs([&](std::size_t s, std::size_t t) {
        const Shape& a = packed[s];
        const Shape& b = packed[t];
        if (!a.moves && !b.moves) return;
        float ddx = a.x - b.x, ddz = a.z - b.z;
        float reach = a.radius + b.radius;
        if (ddx * ddx + ddz * ddz >= reach * reach) return;
        if (std::abs(a.y - b.y) >= a.halfHeight + b.halfHeight) return;
        // Only touching pairs look at their objects again.
        std::size_t i = grid_.bodyAt(s), j = grid_.bodyAt(t);
        auto key = pairKey(objects_[i]->id(), objects_[j]->id());
        now.push_back(key);
        if (touching_.contains(key)) return;
        started.emplace_back(std::min(i, j), std::max(i, j));
    });
    // Every pair found was touching already and as many as before: the set stands as it is.
    if (!started.empty() || now.size() != touching_.size()) {
        nowTouching_.clear();
        nowTouching_.insert(now.begin(), now.end());
        touching_.swap(nowTouching_);
    }

    // Report in the order of the world's objects, whatever order the grid found them in.
    std::sort(started.begin(), started.end());
    for (auto [i, j] : started) {
        SceneObject* a = objects_[i];
        SceneObject* b = objects_[j];
        auto refA = a->self(), refB = b->self();
        for (std::size_t k = 0; refA && refB && k < a->behaviours().size(); ++k)
            if (a->behaviours()[k]->enabled) a->behaviours()[k]->OnContact(*b);
        for (std::size_t k = 0; refA && refB && k < b->behaviours().size(); ++k)
            if (b->behaviours()[k]->enabled) b->behaviours()[k]->OnContact(*a);
    }
}

}  // namespace kest::engine
