#include "engine/physics.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace kest::engine {
namespace {

std::uint64_t pairKey(std::uint64_t a, std::uint64_t b) {
    if (a > b) std::swap(a, b);
    return (a << 32) ^ (b & 0xffffffffu);
}

// A dense grid over the bodies' bounding box, filled by counting sort: no hashing and no
// allocation per cell. Cells are at least one diameter wide, so touching pairs lie in the same
// or neighbouring cells. Widely scattered bodies get wider cells, which keeps the grid at a few
// cells per body (groups far apart then crowd into fewer cells: slower, never wrong).
class Grid {
public:
    template <class PositionOf>
    Grid(std::size_t count, float minCell, PositionOf positionOf) {
        if (count == 0) return;
        float minX = INFINITY, minZ = INFINITY, maxX = -INFINITY, maxZ = -INFINITY;
        for (std::size_t i = 0; i < count; ++i) {
            Vec3 p = positionOf(i);
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
        const double spanX = double(maxX) - minX, spanZ = double(maxZ) - minZ;
        const double limit = 4.0 * double(count) + 16;
        double cell = std::max({double(minCell), std::sqrt(spanX * spanZ / limit), std::max(spanX, spanZ) / limit});
        originX_ = minX, originZ_ = minZ, cell_ = cell;
        width_ = int(spanX / cell) + 1;
        height_ = int(spanZ / cell) + 1;

        std::vector<std::size_t> cellOf(count);
        start_.assign(std::size_t(width_) * std::size_t(height_) + 1, 0);
        for (std::size_t i = 0; i < count; ++i) {
            Vec3 p = positionOf(i);
            cellOf[i] = index(column(p.x), row(p.z));
            ++start_[cellOf[i] + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        members_.resize(count);
        std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < count; ++i) members_[fill[cellOf[i]]++] = std::uint32_t(i);
        // The occupied cells in index order, read off the bodies in cell order.
        for (std::uint32_t body : members_)
            if (occupied_.empty() || occupied_.back() != cellOf[body]) occupied_.push_back(std::uint32_t(cellOf[body]));
    }

    // Bodies in cell order: slot s holds body bodyAt(s).
    std::uint32_t bodyAt(std::size_t slot) const { return members_[slot]; }
    std::size_t size() const { return members_.size(); }

    // Calls visit(s, t) once for every pair of slots in the same or neighbouring cells, in the
    // order of the cells; empty cells cost nothing.
    template <class Visit>
    void forNearPairs(Visit visit) const {
        static constexpr std::pair<int, int> neighbours[4] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (std::uint32_t c : occupied_) {
            const int x = int(c % std::uint32_t(width_)), z = int(c / std::uint32_t(width_));
            const std::uint32_t first = start_[c], last = start_[c + 1];
            for (std::uint32_t s = first; s < last; ++s)
                for (std::uint32_t t = s + 1; t < last; ++t) visit(s, t);
            // Each pair of neighbouring cells once: right, and the three cells of the next row.
            for (auto [dx, dz] : neighbours) {
                int nx = x + dx, nz = z + dz;
                if (nx < 0 || nx >= width_ || nz >= height_) continue;
                const std::size_t n = index(nx, nz);
                for (std::uint32_t s = first; s < last; ++s)
                    for (std::uint32_t t = start_[n]; t < start_[n + 1]; ++t) visit(s, t);
            }
        }
    }

private:
    int column(float v) const { return std::clamp(int((double(v) - originX_) / cell_), 0, width_ - 1); }
    int row(float v) const { return std::clamp(int((double(v) - originZ_) / cell_), 0, height_ - 1); }
    std::size_t index(int x, int z) const { return std::size_t(z) * std::size_t(width_) + std::size_t(x); }

    double originX_ = 0, originZ_ = 0, cell_ = 1;
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> start_;
    std::vector<std::uint32_t> members_;
    std::vector<std::uint32_t> occupied_;
};

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

void Physics::step(World& world, float dt) {
    // What the pair test reads is copied while the collider and body are in cache: the later
    // passes read these dense arrays only.
    objects_.clear();
    shapes_.clear();
    float maxRadius = 0;
    for (SceneObject* o : world.physicalObjects()) {
        Collider* c = o->collider();
        if (!c->enabled || !o->liveAndActive()) continue;
        Body* body = o->body();
        if (body && !body->kinematic && body->velocity.sqrMagnitude() > 0) o->translate(body->velocity * dt);
        Vec3 position = o->position();
        if (!finite(position)) continue;  // no place on the grid, so it touches nothing
        objects_.push_back(o);
        shapes_.push_back({position.x, position.y, position.z, c->radius, c->halfHeight, body && !body->kinematic, o->id()});
        maxRadius = std::max(maxRadius, c->radius);
    }

    const Grid grid(shapes_.size(), std::max(2 * maxRadius, 1e-3f),
                    [&](std::size_t i) { return Vec3{shapes_[i].x, shapes_[i].y, shapes_[i].z}; });
    // The same, in cell order, so that neighbours lie close in memory.
    packed_.resize(grid.size());
    for (std::size_t s = 0; s < packed_.size(); ++s) packed_[s] = shapes_[grid.bodyAt(s)];
    const std::vector<Shape>& packed = packed_;

    std::vector<std::uint64_t> now;
    std::vector<std::pair<std::size_t, std::size_t>> started;
    grid.forNearPairs([&](std::size_t s, std::size_t t) {
        const Shape& a = packed[s];
        const Shape& b = packed[t];
        if (!a.moves && !b.moves) return;
        float ddx = a.x - b.x, ddz = a.z - b.z;
        float reach = a.radius + b.radius;
        if (ddx * ddx + ddz * ddz >= reach * reach) return;
        if (std::abs(a.y - b.y) >= a.halfHeight + b.halfHeight) return;
        auto key = pairKey(a.id, b.id);
        now.push_back(key);
        if (touching_.contains(key)) return;
        std::size_t i = grid.bodyAt(s), j = grid.bodyAt(t);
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
