#pragma once
// What a screenshot's record of drawn texts (the ".texts" file the window writes beside it)
// says, measured against the picture: every text's contrast over what lies behind it, its
// size, whether it fits its room and the view, overlaps another, or shows the replacement mark.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "png_probe.hpp"

namespace kest::testing {

struct RecordedText {
    double x = 0, y = 0, w = 0, h = 0;          // as drawn, screenshot pixels
    double roomX = 0, roomY = 0, roomW = 0, roomH = 0;  // its element's box; width 0: no wrapping
    Rgb ink;
    int alpha = 255;
    double pixels = 0;  // line height
    bool linesCut = false, missingGlyph = false;
    std::string text;
};

inline std::vector<RecordedText> readDrawnTexts(const std::string& screenshot) {
    std::vector<RecordedText> texts;
    std::ifstream in(screenshot + ".texts");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        RecordedText t;
        int cut = 0, missing = 0;
        fields >> t.x >> t.y >> t.w >> t.h >> t.roomX >> t.roomY >> t.roomW >> t.roomH >> t.ink.r >> t.ink.g >> t.ink.b >> t.alpha >>
            t.pixels >> cut >> missing;
        fields.get();
        std::getline(fields, t.text);
        t.linesCut = cut, t.missingGlyph = missing;
        if (fields || fields.eof()) texts.push_back(t);
    }
    return texts;
}

// WCAG's relative luminance of an sRGB colour (0..255 channels).
inline double luminance(const Rgb& c) {
    auto linear = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

inline double contrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The contrast of a text as the picture shows it: its background is the median luminance of
// its box (glyph strokes cover the lesser part), its ink the most extreme pixels on the side
// of its colour, a few outliers aside. Nothing for a box too small to measure.
inline std::optional<double> measuredContrast(const PngProbe& png, const RecordedText& t) {
    const int x0 = std::max(0, int(std::floor(t.x))), y0 = std::max(0, int(std::floor(t.y)));
    const int x1 = std::min(png.width(), int(std::ceil(t.x + t.w))), y1 = std::min(png.height(), int(std::ceil(t.y + t.h)));
    if (x1 - x0 < 3 || y1 - y0 < 3) return std::nullopt;
    std::vector<double> seen;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) seen.push_back(luminance(png.at(x, y)));
    std::sort(seen.begin(), seen.end());
    const double background = seen[seen.size() / 2];
    const std::size_t outliers = std::max<std::size_t>(2, seen.size() / 300);
    const bool lighter = luminance(t.ink) >= background;
    const double ink = lighter ? seen[seen.size() - 1 - outliers] : seen[outliers];
    return contrastRatio(ink, background);
}

struct TextRules {
    double minPixels = 12;            // the smallest line height that reads
    bool checkRoom = true;            // every text inside the view and its box, none overlapping
    double largePixels = 24;          // from this line height 3:1 is enough
};

// Every broken rule, one line each, naming the text; empty when the screen reads well.
inline std::vector<std::string> textFaults(const PngProbe& png, const std::vector<RecordedText>& texts, const TextRules& rules,
                                           double pixelScale = 1) {
    std::vector<std::string> faults;
    auto fault = [&](const RecordedText& t, const std::string& what) { faults.push_back("\"" + t.text + "\": " + what); };
    std::vector<const RecordedText*> shown;
    for (const RecordedText& t : texts) {
        if (t.alpha == 0 || t.text.empty()) continue;  // faded out
        if (t.x + t.w <= 0 || t.y + t.h <= 0 || t.x >= png.width() || t.y >= png.height()) continue;  // on a tile out of view
        shown.push_back(&t);
        if (t.missingGlyph) fault(t, "drawn with the replacement mark");
        if (t.pixels < rules.minPixels * pixelScale) fault(t, "line height " + std::to_string(t.pixels) + " px");
        if (auto ratio = measuredContrast(png, t)) {
            const double needed = t.pixels >= rules.largePixels * pixelScale ? 3 : 4.5;
            if (*ratio < needed) fault(t, "contrast " + std::to_string(*ratio) + ":1, needs " + std::to_string(needed));
        }
        if (!rules.checkRoom) continue;
        const double slack = 1.5 * pixelScale;
        if (t.linesCut) fault(t, "lines left out");
        if (t.x < -slack || t.y < -slack || t.x + t.w > png.width() + slack || t.y + t.h > png.height() + slack)
            fault(t, "cut by the view's edge");
        if (t.roomW > 0 && (t.x < t.roomX - slack || t.x + t.w > t.roomX + t.roomW + slack))
            fault(t, "wider than its box");
        if (t.roomW > 0 && t.roomH > 0 && t.h > t.roomH + t.pixels * 0.25)
            fault(t, "taller than its box (" + std::to_string(t.h) + " in " + std::to_string(t.roomH) + ")");
    }
    if (rules.checkRoom)
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const RecordedText &a = *shown[i], &b = *shown[j];
                const double w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
                const double h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
                // Lines touch at their cells' edges; glyphs overlap only when the cells do by more.
                if (w > 2 * pixelScale && h > std::min(a.pixels, b.pixels) * 0.3) fault(a, "overlaps \"" + b.text + "\"");
            }
    return faults;
}

}  // namespace kest::testing
