#pragma once
// The 3-D shapes of `engine::Drawable` as convex parts in unit size (each axis spans
// -0.5..0.5 before the drawable's size). Convex parts let the painter sort whole parts and
// drop back faces instead of sorting every triangle.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/elements.hpp"

namespace kest::render {

struct ConvexPart {
    std::vector<engine::Vec3> corners;
    // Each face lists corner indices around its outline (either way round).
    std::vector<std::vector<std::uint8_t>> faces;
    float brighten = 0;  // 0 keeps the drawable's colour, 1 is white
};

// HexPrism: flat top and bottom, corners pointing along ±x so that tiles spaced 0.51 along x
// and 0.589 along z (columns shifted by half a row) make a honeycomb when size.x is 0.68 and
// size.z is 0.589. Box: a cuboid. Logo: an upright plate with raised, lopsided marks, so that
// each of its turns shows.
std::span<const ConvexPart> shapeParts(engine::Shape shape);

}  // namespace kest::render
