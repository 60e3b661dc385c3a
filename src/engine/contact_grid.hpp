#pragma once
// A dense grid over the bodies' bounding box, filled by counting sort: no hashing and no
// allocation per cell. Cells are at least one diameter wide, so touching pairs lie in the same
// or neighbouring cells. Widely scattered bodies get wider cells, which keeps the grid at a few
// cells per body (groups far apart then crowd into fewer cells: slower, never wrong).
// Rebuilt every step into the same storage, so a step of as many bodies as the last allocates
// nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kest::engine {

class ContactGrid {
public:
    // Sorts `count` bodies into cells; xOf(i) and zOf(i) give body i's place on the ground.
    template <class XOf, class ZOf>
    void rebuild(std::size_t count, float minCell, XOf xOf, ZOf zOf) {
        members_.resize(count);
        occupied_.clear();
        if (count == 0) {
            width_ = height_ = 0;
            start_.assign(1, 0);
            return;
        }
        float minX = INFINITY, minZ = INFINITY, maxX = -INFINITY, maxZ = -INFINITY;
        for (std::size_t i = 0; i < count; ++i) {
            const float x = xOf(i), z = zOf(i);
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
        }
        const double spanX = double(maxX) - minX, spanZ = double(maxZ) - minZ;
        const double limit = 4.0 * double(count) + 16;
        const double cell = std::max({double(minCell), std::sqrt(spanX * spanZ / limit), std::max(spanX, spanZ) / limit});
        originX_ = minX, originZ_ = minZ, cell_ = cell;
        width_ = int(spanX / cell) + 1;
        height_ = int(spanZ / cell) + 1;

        // Each cell's count, summed up to the end of each cell; then the bodies, last first, are
        // put just before their cell's end, which leaves each end at its cell's start and the
        // bodies of a cell in their order.
        cellOf_.resize(count);
        start_.assign(std::size_t(width_) * std::size_t(height_) + 1, 0);
        for (std::size_t i = 0; i < count; ++i) {
            cellOf_[i] = std::uint32_t(index(column(xOf(i)), row(zOf(i))));
            ++start_[cellOf_[i]];
        }
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        for (std::size_t i = count; i-- > 0;) members_[--start_[cellOf_[i]]] = std::uint32_t(i);
        // The occupied cells in index order, read off the bodies in cell order.
        for (std::uint32_t body : members_)
            if (occupied_.empty() || occupied_.back() != cellOf_[body]) occupied_.push_back(cellOf_[body]);
    }

    // Bodies in cell order: slot s holds body bodyAt(s).
    std::uint32_t bodyAt(std::size_t slot) const { return members_[slot]; }
    std::size_t size() const { return members_.size(); }

    // Calls visit(s, t) once for every pair of slots in the same or neighbouring cells, in the
    // order of the cells; empty cells cost nothing. A cell's neighbours are the one to its right
    // and the three of the next row: cells of a row lie side by side in slot order, so each
    // group is one run of slots.
    template <class Visit>
    void forNearPairs(Visit visit) const {
        for (std::uint32_t c : occupied_) {
            const int x = int(c % std::uint32_t(width_)), z = int(c / std::uint32_t(width_));
            const std::uint32_t first = start_[c], last = start_[c + 1];
            const std::uint32_t rowEnd = start_[x + 1 < width_ ? c + 2 : c + 1];  // this cell and the right one
            for (std::uint32_t s = first; s < last; ++s)
                for (std::uint32_t t = s + 1; t < rowEnd; ++t) visit(s, t);
            if (z + 1 >= height_) continue;
            const std::uint32_t below = start_[index(std::max(x - 1, 0), z + 1)];
            const std::uint32_t belowEnd = start_[index(std::min(x + 1, width_ - 1), z + 1) + 1];
            for (std::uint32_t s = first; s < last; ++s)
                for (std::uint32_t t = below; t < belowEnd; ++t) visit(s, t);
        }
    }

private:
    int column(float v) const { return std::clamp(int((double(v) - originX_) / cell_), 0, width_ - 1); }
    int row(float v) const { return std::clamp(int((double(v) - originZ_) / cell_), 0, height_ - 1); }
    std::size_t index(int x, int z) const { return std::size_t(z) * std::size_t(width_) + std::size_t(x); }

    double originX_ = 0, originZ_ = 0, cell_ = 1;
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> start_;     // slot of each cell's first body; one past the end last
    std::vector<std::uint32_t> members_;   // bodies in cell order
    std::vector<std::uint32_t> occupied_;  // cells holding a body, in index order
    std::vector<std::uint32_t> cellOf_;    // scratch of rebuild: each body's cell
};

}  // namespace kest::engine
