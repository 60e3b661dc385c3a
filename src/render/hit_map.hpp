#pragma once
// What the pointer can hit, as last drawn: screen element boxes and the faces and cylinders
// of 3-D objects. Screen elements of order 0 and up lie above the board, lower orders (the
// backgrounds) below it; among boxes of one layer the later drawn is on top.
#include <cstdint>
#include <vector>

#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "render/camera.hpp"

namespace kest::engine {
class SceneObject;
}

namespace kest::render {

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class HitMap {
public:
    void clear();
    void addBox(engine::SceneObject& target, const Box& box, int order);
    // A convex polygon in world space; `target` is what a hit on it reports.
    void addPolygon(engine::SceneObject& target, const engine::Vec3* corners, std::size_t count);
    // An upright cylinder around `centre` (the shape of `engine::Collider`).
    void addCylinder(engine::SceneObject& target, const engine::Vec3& centre, float radius, float halfHeight);

    // The topmost object at a window position, or null.
    engine::SceneObject* hit(const Camera& camera, float x, float y) const;

private:
    std::uint32_t targetIndex(engine::SceneObject& target);
    engine::SceneObject* boxHit(float x, float y, bool above) const;
    float nearestSolid(const Ray& ray, std::uint32_t& target) const;

    struct BoxEntry {
        Box box;
        int order;
        std::uint32_t target;
    };
    struct PolygonEntry {
        std::uint32_t firstCorner, count, target;
    };
    struct CylinderEntry {
        engine::Vec3 centre;
        float radius, halfHeight;
        std::uint32_t target;
    };
    std::vector<engine::Ref<engine::SceneObject>> targets_;
    engine::SceneObject* lastTarget_ = nullptr;  // polygons of one object come in a row
    std::vector<BoxEntry> boxes_;
    std::vector<engine::Vec3> corners_;
    std::vector<PolygonEntry> polygons_;
    std::vector<CylinderEntry> cylinders_;
};

}  // namespace kest::render
