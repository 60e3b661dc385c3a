#pragma once
// The fixed view of the board: a perspective camera above and in front of the honeycomb,
// looking down at it. Screen positions are in logical window pixels, origin top left.
#include <optional>

#include "engine/math.hpp"

namespace kest::render {

struct ScreenPoint {
    float x = 0, y = 0;
    float depth = 0;  // distance along the view direction; larger is farther
};

struct Ray {
    engine::Vec3 origin;
    engine::Vec3 direction;  // unit length
};

class Camera {
public:
    // A camera for a view of the given size in logical pixels, whose left edge lies `viewLeft`
    // pixels into the window.
    Camera(float viewWidth, float viewHeight, float viewLeft = 0);

    // Null for points behind the camera (or too close to it to be drawn).
    std::optional<ScreenPoint> project(const engine::Vec3& world) const;
    Ray rayThrough(float screenX, float screenY) const;
    // Pixels per scene unit at a given depth, for sizing world elements.
    float pixelsPerUnit(float depth) const { return focal_ / depth; }
    const engine::Vec3& eye() const { return eye_; }

private:
    engine::Vec3 eye_, right_, up_, forward_;
    float focal_ = 1;  // pixels at depth 1
    float centreX_ = 0, centreY_ = 0;
};

inline float dot(const engine::Vec3& a, const engine::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline engine::Vec3 cross(const engine::Vec3& a, const engine::Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace kest::render
