#pragma once
// Small value types of the scene: vectors, rotations and colours (32-bit floats, as the scenes use).
#include <cmath>

namespace kest::engine {

struct Vec2 {
    float x = 0, y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
    Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Vectors shorter than 1e-5 normalize to zero.
    Vec3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? Vec3{x / m, y / m, z / m} : Vec3{};
    }
    // Equal when the squared length of the difference is below 1e-10.
    bool approxEquals(const Vec3& o) const { return (*this - o).sqrMagnitude() < 9.99999944e-11f; }
    bool exactlyEquals(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Unit quaternion.
struct Quat {
    float w = 1, x = 0, y = 0, z = 0;

    Quat operator*(const Quat& o) const {
        return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
                w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
    }
    Vec3 rotate(const Vec3& v) const {
        Quat p{0, v.x, v.y, v.z};
        Quat r = *this * p * Quat{w, -x, -y, -z};
        return {r.x, r.y, r.z};
    }
    // Rotation by Euler angles in degrees, applied z, then x, then y.
    static Quat euler(const Vec3& degrees);
    Quat normalized() const {
        float m = std::sqrt(w * w + x * x + y * y + z * z);
        return m > 0 ? Quat{w / m, x / m, y / m, z / m} : Quat{};
    }
};

inline Quat Quat::euler(const Vec3& d) {
    constexpr float rad = 3.14159265358979f / 180.f;
    auto axis = [](float angle, float ax, float ay, float az) {
        float h = angle * 0.5f;
        float s = std::sin(h);
        return Quat{std::cos(h), ax * s, ay * s, az * s};
    };
    return axis(d.y * rad, 0, 1, 0) * axis(d.x * rad, 1, 0, 0) * axis(d.z * rad, 0, 0, 1);
}

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace kest::engine
