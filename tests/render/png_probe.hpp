#pragma once
// Reading screenshots back: the PNG's pixels and a few tolerant measures over rectangles
// (mean colour of a patch, how many pixels differ from a colour, how two pictures differ).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/picture.hpp"

namespace kest::testing {

struct Rgb {
    double r = 0, g = 0, b = 0;  // 0..255
    double distance(const Rgb& o) const { return std::sqrt((r - o.r) * (r - o.r) + (g - o.g) * (g - o.g) + (b - o.b) * (b - o.b)); }
};

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class PngProbe {
public:
    static std::optional<PngProbe> read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream bytes;
        bytes << in.rdbuf();
        auto picture = engine::decodePicture(bytes.str());
        if (!picture) return std::nullopt;
        return PngProbe(std::move(picture));
    }

    int width() const { return picture_->width; }
    int height() const { return picture_->height; }

    Rgb at(int x, int y) const {
        const std::uint8_t* p = &picture_->rgba[(std::size_t(y) * std::size_t(width()) + std::size_t(x)) * 4];
        return {double(p[0]), double(p[1]), double(p[2])};
    }

    // Mean colour of the square of side 2·half+1 around a point (clipped to the picture).
    Rgb meanAround(int cx, int cy, int half = 3) const {
        return mean({cx - half, cy - half, 2 * half + 1, 2 * half + 1});
    }

    Rgb mean(PixelRect r) const {
        Rgb sum;
        int n = 0;
        forEach(r, [&](int x, int y) {
            Rgb c = at(x, y);
            sum.r += c.r, sum.g += c.g, sum.b += c.b;
            ++n;
        });
        return n ? Rgb{sum.r / n, sum.g / n, sum.b / n} : Rgb{};
    }

    // Pixels of the rectangle farther than `tolerance` from `background`: the ink in it.
    int inkPixels(PixelRect r, const Rgb& background, double tolerance = 40) const {
        int n = 0;
        forEach(r, [&](int x, int y) { n += at(x, y).distance(background) > tolerance; });
        return n;
    }

    // Pixels that differ by more than `tolerance` between rectangle `a` of this picture and
    // the rectangle of the same size at `b`.
    int differingPixels(PixelRect a, int bx, int by, double tolerance = 40) const {
        int n = 0;
        forEach(a, [&](int x, int y) {
            int ox = x - a.x + bx, oy = y - a.y + by;
            if (ox >= 0 && oy >= 0 && ox < width() && oy < height()) n += at(x, y).distance(at(ox, oy)) > tolerance;
        });
        return n;
    }

private:
    explicit PngProbe(engine::PicturePtr picture) : picture_(std::move(picture)) {}

    template <class F>
    void forEach(PixelRect r, F f) const {
        for (int y = std::max(0, r.y); y < std::min(height(), r.y + r.h); ++y)
            for (int x = std::max(0, r.x); x < std::min(width(), r.x + r.w); ++x) f(x, y);
    }

    engine::PicturePtr picture_;
};

}  // namespace kest::testing
