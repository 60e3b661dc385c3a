#include "engine/physics.hpp"

#include <cmath>
#include <unordered_map>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace kest::engine {
namespace {

std::uint64_t pairKey(std::uint64_t a, std::uint64_t b) {
    if (a > b) std::swap(a, b);
    return (a << 32) ^ (b & 0xffffffffu);
}

std::uint64_t cellKey(int cx, int cz) {
    return (std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cz);
}

}  // namespace

void Physics::step(World& world, float dt) {
    entries_.clear();
    float maxRadius = 0;
    for (auto& o : world.objects()) {
        if (o->destroyPending() || !o->activeInHierarchy()) continue;
        Collider* c = o->get<Collider>();
        if (!c || !c->enabled) continue;
        Body* body = o->get<Body>();
        if (body && !body->kinematic && body->velocity.sqrMagnitude() > 0) o->translate(body->velocity * dt);
        entries_.push_back({o.get(), c, body, o->position()});
        maxRadius = std::max(maxRadius, c->radius);
    }

    // Bucket by cells at least one diameter wide: touching pairs lie in neighbouring cells.
    const float cell = std::max(2 * maxRadius, 1e-3f);
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> grid;
    grid.reserve(entries_.size());
    auto cellOf = [&](float v) { return static_cast<int>(std::floor(v / cell)); };
    for (std::size_t i = 0; i < entries_.size(); ++i)
        grid[cellKey(cellOf(entries_[i].position.x), cellOf(entries_[i].position.z))].push_back(i);

    nowTouching_.clear();
    std::vector<std::pair<std::size_t, std::size_t>> started;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& a = entries_[i];
        int cx = cellOf(a.position.x), cz = cellOf(a.position.z);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                auto it = grid.find(cellKey(cx + dx, cz + dz));
                if (it == grid.end()) continue;
                for (std::size_t j : it->second) {
                    if (j <= i) continue;
                    const Entry& b = entries_[j];
                    bool aMoves = a.body && !a.body->kinematic;
                    bool bMoves = b.body && !b.body->kinematic;
                    if (!aMoves && !bMoves) continue;
                    float ddx = a.position.x - b.position.x, ddz = a.position.z - b.position.z;
                    float reach = a.collider->radius + b.collider->radius;
                    if (ddx * ddx + ddz * ddz >= reach * reach) continue;
                    if (std::abs(a.position.y - b.position.y) >= a.collider->halfHeight + b.collider->halfHeight) continue;
                    auto key = pairKey(a.object->id(), b.object->id());
                    nowTouching_.insert(key);
                    if (!touching_.contains(key)) started.emplace_back(i, j);
                }
            }
    }
    touching_.swap(nowTouching_);

    for (auto [i, j] : started) {
        SceneObject* a = entries_[i].object;
        SceneObject* b = entries_[j].object;
        auto refA = a->self(), refB = b->self();
        for (std::size_t k = 0; refA && refB && k < a->behaviours().size(); ++k)
            if (a->behaviours()[k]->enabled) a->behaviours()[k]->OnContact(*b);
        for (std::size_t k = 0; refA && refB && k < b->behaviours().size(); ++k)
            if (b->behaviours()[k]->enabled) b->behaviours()[k]->OnContact(*a);
    }
}

}  // namespace kest::engine
