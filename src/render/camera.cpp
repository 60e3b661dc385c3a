#include "render/camera.hpp"

#include <algorithm>
#include <cmath>

namespace kest::render {
namespace {

using engine::Vec3;

// Above and in front of the board, so the honeycomb is seen from a slant as on the phone.
constexpr Vec3 kEye{0, 4.8f, -3.5f};
constexpr Vec3 kTarget{0, 0, 0.2f};
constexpr float kVerticalFovDegrees = 50;
// Five columns of tiles and a margin stay in view however narrow the window is.
constexpr float kBoardHalfWidth = 1.5f;
constexpr float kNearest = 0.05f;

}  // namespace

Camera::Camera(float viewWidth, float viewHeight, float viewLeft) : eye_(kEye) {
    forward_ = (kTarget - kEye).normalized();
    right_ = cross(Vec3{0, 1, 0}, forward_).normalized();
    up_ = cross(forward_, right_);
    const float distance = (kTarget - kEye).magnitude();
    const float halfFov = kVerticalFovDegrees * 3.14159265f / 360;
    const float byHeight = viewHeight / 2 / std::tan(halfFov);
    const float byWidth = viewWidth / 2 / (kBoardHalfWidth / distance);
    focal_ = std::max(1.f, std::min(byHeight, byWidth));
    centreX_ = viewLeft + viewWidth / 2;
    centreY_ = viewHeight / 2;
}

std::optional<ScreenPoint> Camera::project(const Vec3& world) const {
    Vec3 rel = world - eye_;
    float depth = dot(rel, forward_);
    if (depth < kNearest) return std::nullopt;
    return ScreenPoint{centreX_ + dot(rel, right_) / depth * focal_, centreY_ - dot(rel, up_) / depth * focal_, depth};
}

Ray Camera::rayThrough(float screenX, float screenY) const {
    Vec3 dir = forward_ * focal_ + right_ * (screenX - centreX_) - up_ * (screenY - centreY_);
    return {eye_, dir.normalized()};
}

}  // namespace kest::render
