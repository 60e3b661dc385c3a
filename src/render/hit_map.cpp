/*
 * Collects what was drawn as boxes, convex polygons and cylinders, and answers which object lies
 * under a window position. Each entry holds an index into one shared list of object references, so
 * clear has to empty all the lists together. A query tries the boxes of order 0 and up, then the
 * nearest solid along the camera's ray, then the boxes of negative order.
 */
#include "render/hit_map.hpp"

#include <cmath>
#include <limits>

#include "engine/scene_object.hpp"

namespace kest::render {

using engine::Vec3;

void HitMap::clear() {
    targets_.clear();
    lastTarget_ = nullptr;
    boxes_.clear();
    corners_.clear();
    polygons_.clear();
    cylinders_.clear();
}

// Only the previous target is compared, which spares a search: adding A, A, B, A yields the
// indices 0, 0, 1, 2, so an object that comes back later simply gets a second entry.
std::uint32_t HitMap::targetIndex(engine::SceneObject& target) {
    if (&target != lastTarget_) {
        targets_.push_back(target.self());
        lastTarget_ = &target;
    }
    return static_cast<std::uint32_t>(targets_.size() - 1);
}

void HitMap::addBox(engine::SceneObject& target, const Box& box, int order) {
    boxes_.push_back({box, order, targetIndex(target)});
}

void HitMap::addPolygon(engine::SceneObject& target, const Vec3* corners, std::size_t count) {
    if (count < 3) return;
    // The corner count is read before the insert, so it is the index of the first corner about to
    // be appended: with 4 stored, a triangle gets firstCorner 4. An index stays good when the
    // vector reallocates, where a pointer would not.
    polygons_.push_back({static_cast<std::uint32_t>(corners_.size()), static_cast<std::uint32_t>(count), targetIndex(target)});
    corners_.insert(corners_.end(), corners, corners + count);
}

void HitMap::addCylinder(engine::SceneObject& target, const Vec3& centre, float radius, float halfHeight) {
    cylinders_.push_back({centre, radius, halfHeight, targetIndex(target)});
}

engine::SceneObject* HitMap::boxHit(float x, float y, bool above) const {
    const BoxEntry* best = nullptr;
    for (const BoxEntry& b : boxes_) {
        if ((b.order >= 0) != above || !b.box.contains(x, y)) continue;
        // The >= lets a later box win a tie: of the orders 2, 5, 5 the third entry is chosen.
        if (!best || b.order >= best->order) best = &b;
    }
    return best ? targets_[best->target].get() : nullptr;
}

namespace {

// Distance along the ray to a convex polygon, or infinity.
float polygonDistance(const Ray& ray, const Vec3* c, std::size_t n) {
    Vec3 normal = cross(c[1] - c[0], c[2] - c[0]);
    float facing = dot(normal, ray.direction);
    // Either the ray runs parallel to the plane or the first three corners lie on one line, which
    // makes the normal zero; dividing by it would give no usable distance.
    if (std::abs(facing) < 1e-9f) return INFINITY;
    float t = dot(normal, c[0] - ray.origin) / facing;
    if (t <= 0) return INFINITY;
    Vec3 p = ray.origin + ray.direction * t;
    int sign = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The sign says on which side of this edge p lies. Inside a convex polygon it is the same
        // for all edges, whichever way the corners wind; a zero, on the edge's line, decides
        // nothing.
        float side = dot(normal, cross(c[(i + 1) % n] - c[i], p - c[i]));
        int s = side > 0 ? 1 : (side < 0 ? -1 : 0);
        if (s == 0) continue;
        if (sign != 0 && s != sign) return INFINITY;
        sign = s;
    }
    return t;
}

float cylinderDistance(const Ray& ray, const Vec3& centre, float radius, float halfHeight) {
    float best = INFINITY;
    // The side: solve |(o + t d - c) projected on x–z| = radius.
    float ox = ray.origin.x - centre.x, oz = ray.origin.z - centre.z;
    float a = ray.direction.x * ray.direction.x + ray.direction.z * ray.direction.z;
    float b = 2 * (ox * ray.direction.x + oz * ray.direction.z);
    float c = ox * ox + oz * oz - radius * radius;
    // A vertical ray has no x–z part, so the quadratic vanishes and only the caps can be hit.
    if (a > 1e-12f) {
        float disc = b * b - 4 * a * c;
        if (disc >= 0) {
            // The smaller root is where the ray enters the side. From 5 units away straight at the
            // axis with radius 1: a = 1, b = -10, c = 24, disc = 4, t = 4.
            float t = (-b - std::sqrt(disc)) / (2 * a);
            float y = ray.origin.y + ray.direction.y * t;
            if (t > 0 && std::abs(y - centre.y) <= halfHeight) best = t;
        }
    }
    // The caps.
    if (std::abs(ray.direction.y) > 1e-9f)
        for (float capY : {centre.y + halfHeight, centre.y - halfHeight}) {
            float t = (capY - ray.origin.y) / ray.direction.y;
            float px = ox + ray.direction.x * t, pz = oz + ray.direction.z * t;
            if (t > 0 && t < best && px * px + pz * pz <= radius * radius) best = t;
        }
    return best;
}

}  // namespace

// Writes `target` only when something is hit, so the caller must check the returned distance
// against infinity before using it.
float HitMap::nearestSolid(const Ray& ray, std::uint32_t& target) const {
    float best = INFINITY;
    for (const PolygonEntry& p : polygons_) {
        float t = polygonDistance(ray, &corners_[p.firstCorner], p.count);
        if (t < best) best = t, target = p.target;
    }
    for (const CylinderEntry& c : cylinders_) {
        float t = cylinderDistance(ray, c.centre, c.radius, c.halfHeight);
        if (t < best) best = t, target = c.target;
    }
    return best;
}

engine::SceneObject* HitMap::hit(const Camera& camera, float x, float y) const {
    if (engine::SceneObject* top = boxHit(x, y, true)) return top;
    std::uint32_t target = 0;
    if (nearestSolid(camera.rayThrough(x, y), target) < INFINITY)
        if (engine::SceneObject* solid = targets_[target].get()) return solid;
    return boxHit(x, y, false);
}

}  // namespace kest::render
