/*
 * Builds the corner and face lists of three fixed shapes from two primitives, a box and a
 * hexagonal prism. The first call of shapeParts builds all three as static vectors, and each call
 * returns a span over one of them, so a span stays valid between frames and no call copies
 * geometry.
 */
#include "render/shapes.hpp"

#include <cmath>

namespace kest::render {
namespace {

using engine::Vec3;

ConvexPart cuboid(Vec3 lo, Vec3 hi, float brighten = 0) {
    ConvexPart p;
    // Bits 0, 1 and 2 of the index choose hi over lo on x, y and z: corner 5 is (hi.x, lo.y,
    // hi.z). The faces below rely on this numbering.
    for (int i = 0; i < 8; ++i)
        p.corners.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    p.faces = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    p.brighten = brighten;
    return p;
}

// A hexagonal prism spanning -0.5..0.5 on every axis; `axis` 1 stands it on y, 2 on z.
ConvexPart hexPrism(int axis, float halfLength) {
    ConvexPart p;
    const float zScale = 0.5f / std::sin(3.14159265f / 3);
    for (float end : {halfLength, -halfLength})
        for (int k = 0; k < 6; ++k) {
            float a = k * 3.14159265f / 3;
            float u = 0.5f * std::cos(a), v = 0.5f * std::sin(a) * zScale;
            p.corners.push_back(axis == 1 ? Vec3{u, end, v} : Vec3{u, v, end});
        }
    p.faces = {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}};
    // Corner k + 6 lies opposite corner k on the other end, so each side joins two such pairs; k =
    // 5 wraps to n = 0 and gives 5, 0, 6, 11.
    for (std::uint8_t k = 0; k < 6; ++k) {
        std::uint8_t n = (k + 1) % 6;
        p.faces.push_back({k, n, std::uint8_t(n + 6), std::uint8_t(k + 6)});
    }
    return p;
}

std::vector<ConvexPart> logo() {
    std::vector<ConvexPart> parts{hexPrism(2, 0.12f)};
    // A stem and two offset arms on the front face, like a letter K seen straight on.
    parts.push_back(cuboid({-0.22f, -0.32f, -0.24f}, {-0.08f, 0.32f, -0.12f}, 0.6f));
    parts.push_back(cuboid({-0.04f, 0.04f, -0.22f}, {0.2f, 0.3f, -0.12f}, 0.6f));
    parts.push_back(cuboid({-0.04f, -0.3f, -0.2f}, {0.14f, -0.08f, -0.12f}, 0.3f));
    return parts;
}

}  // namespace

std::span<const ConvexPart> shapeParts(engine::Shape shape) {
    static const std::vector<ConvexPart> hex{hexPrism(1, 0.5f)};
    static const std::vector<ConvexPart> box{cuboid({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})};
    static const std::vector<ConvexPart> mark = logo();
    switch (shape) {
        case engine::Shape::HexPrism: return hex;
        case engine::Shape::Box: return box;
        case engine::Shape::Logo: return mark;
    }
    return box;
}

}  // namespace kest::render
