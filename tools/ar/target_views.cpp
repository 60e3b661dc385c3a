/*
 * Draws the AR target pictures and simulated camera shots of them with OpenCV. OpenCV's drawing
 * and file functions work in BGR while the engine's pictures are RGBA, so toPicture() and toBgr()
 * convert at each border. Targets and scenes are a plain ground covered by scatter() from a seeded
 * generator; makeView() draws such a scene, lays the warped target over it and then degrades the
 * whole frame. Each random draw moves the generator on, so adding, dropping or reordering one
 * changes the shapes that follow it.
 */
#include "target_views.hpp"

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace kest::ar_pictures {
namespace {

engine::Picture toPicture(const cv::Mat& bgr) {
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    engine::Picture p;
    p.width = rgba.cols;
    p.height = rgba.rows;
    // The conversion has just allocated `rgba` in one block without gaps between rows, which is
    // what lets it be copied as total() * 4 bytes.
    p.rgba.assign(rgba.data, rgba.data + rgba.total() * 4);
    return p;
}

cv::Mat toBgr(const engine::Picture& p) {
    // Wraps the picture's own pixels without copying, so `rgba` must hold width * height * 4
    // bytes. The const_cast is needed because cv::Mat takes a mutable pointer; the pixels are only
    // read.
    const cv::Mat rgba(p.height, p.width, CV_8UC4, const_cast<std::uint8_t*>(p.rgba.data()));
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    return bgr;
}

cv::Scalar colour(std::mt19937& r) {
    std::uniform_int_distribution<int> c(0, 255);
    return cv::Scalar(c(r), c(r), c(r));
}

// Shapes and words of random colours: corners and edges enough for features at every scale.
void scatter(cv::Mat& m, std::mt19937& r, int count, const std::vector<std::string>& words) {
    std::uniform_real_distribution<float> u(0, 1);
    const float side = float(std::min(m.cols, m.rows));
    for (int i = 0; i < count; ++i) {
        const cv::Point at(int(u(r) * m.cols), int(u(r) * m.rows));
        // From 2% to 14% of the shorter side: 10 to 75 pixels in a picture 540 high. Shapes may
        // run over the border, where OpenCV clips them.
        const int size = int(side * (0.02f + 0.12f * u(r)));
        switch (i % 5) {
        case 0: cv::rectangle(m, at, at + cv::Point(size, size * 2 / 3), colour(r), cv::FILLED); break;
        case 1: cv::circle(m, at, size / 2, colour(r), cv::FILLED, cv::LINE_AA); break;
        case 2: {
            std::vector<cv::Point> tri{at, at + cv::Point(size, size / 3), at + cv::Point(size / 4, size)};
            cv::fillConvexPoly(m, tri, colour(r), cv::LINE_AA);
            break;
        }
        case 3: cv::line(m, at, at + cv::Point(size * 2, size / 2), colour(r), 2 + size / 20, cv::LINE_AA); break;
        default:
            // Every fifth shape is a word, and i / 5 takes the words in turn: with five words, i =
            // 4 gives the first and i = 29 the first again. The list must not be empty, as its
            // size is the divisor.
            cv::putText(m, words[std::size_t(i / 5) % words.size()], at, cv::FONT_HERSHEY_DUPLEX, size / 30.0 + 0.5, colour(r),
                        1 + size / 40, cv::LINE_AA);
        }
    }
}

}  // namespace

// Every kind has its own size, ground colour and seed. Any change to these changes the target, so
// the stored pictures and views must then be written again together.
engine::Picture makeTarget(TargetKind kind) {
    switch (kind) {
    case TargetKind::StageBackdrop: {
        cv::Mat m(540, 960, CV_8UC3, cv::Scalar(60, 20, 30));
        std::mt19937 r(11);
        scatter(m, r, 140, {"KEST", "LIVE", "STAGE", "2026", "SHOW"});
        // Drawn after the scatter so that the title and the border lie on top of the random
        // shapes.
        cv::putText(m, "KEST LIVE", {250, 300}, cv::FONT_HERSHEY_TRIPLEX, 3.2, {80, 220, 255}, 8, cv::LINE_AA);
        cv::rectangle(m, {0, 0}, {959, 539}, {255, 255, 255}, 12);
        return toPicture(m);
    }
    case TargetKind::StallSign: {
        cv::Mat m(400, 720, CV_8UC3, cv::Scalar(30, 120, 200));
        std::mt19937 r(23);
        scatter(m, r, 110, {"TEA", "NIGHT", "MARKET", "BUBBLE", "35$"});
        cv::putText(m, "BUBBLE TEA", {70, 230}, cv::FONT_HERSHEY_DUPLEX, 2.6, {255, 255, 255}, 7, cv::LINE_AA);
        cv::rectangle(m, {0, 0}, {719, 399}, {20, 20, 20}, 14);
        return toPicture(m);
    }
    case TargetKind::Lantern: {
        // A lantern festival's banner, wider than high like the other targets.
        cv::Mat m(480, 640, CV_8UC3, cv::Scalar(20, 30, 160));
        std::mt19937 r(37);
        scatter(m, r, 160, {"LUCK", "LIGHT", "FU", "88", "LANTERN"});
        cv::ellipse(m, {320, 240}, {220, 170}, 0, 0, 360, {40, 200, 255}, 10, cv::LINE_AA);
        return toPicture(m);
    }
    }
    // Reached only by a value outside the enum, since each kind returns from its case.
    throw std::logic_error("no such target");
}

engine::Picture makeScene(unsigned seed, int width, int height) {
    std::mt19937 r(seed);
    // Halving the random colour keeps the ground in the darker half of the range, under shapes
    // that use all of it.
    cv::Mat m(height, width, CV_8UC3, colour(r) * 0.5);
    scatter(m, r, 120, {"EXIT", "OPEN", "SALE", "FOOD", "WC", "INFO"});
    return toPicture(m);
}

engine::Picture makeView(const engine::Picture& target, const ViewOptions& o) {
    cv::Mat frame = toBgr(makeScene(o.backgroundSeed, o.width, o.height));
    const cv::Mat t = toBgr(target);
    // The target's corners in 3-D around its centre, tilted about the vertical axis, turned in
    // the picture plane and projected by a camera whose focal length is the frame's width.
    const float h = o.scale * float(o.height), w = h * float(t.cols) / float(t.rows);
    // With the target as far away as the focal length, an untilted one is projected at exactly the
    // size `scale` asks for.
    const float f = float(o.width), depth = f;
    const float tilt = o.tiltDegrees * float(CV_PI) / 180, turn = o.rotationDegrees * float(CV_PI) / 180;
    const cv::Point2f centre(o.width * (0.5f + o.shiftX), o.height * (0.5f + o.shiftY));
    std::vector<cv::Point2f> from{{0, 0}, {float(t.cols), 0}, {float(t.cols), float(t.rows)}, {0, float(t.rows)}}, to;
    for (const auto& c : from) {
        const float x = (c.x / t.cols - 0.5f) * w, y = (c.y / t.rows - 0.5f) * h;
        // Positive tilt moves the right edge away. For a target 528 by 297 in a 960 wide frame at
        // 25 degrees, x is 264 either way and the depths are about 1072 and 848, so the right edge
        // shows about 266 high and the left about 336.
        const float xt = x * std::cos(tilt), zt = depth + x * std::sin(tilt);
        const float px = xt * f / zt, py = y * f / zt;
        // Picture y grows downwards, so a positive rotation turns the target clockwise. The
        // corners must be pushed in the order of `from`, because the homography pairs them by
        // position.
        to.push_back(centre + cv::Point2f(px * std::cos(turn) - py * std::sin(turn), px * std::sin(turn) + py * std::cos(turn)));
    }
    const cv::Mat homography = cv::getPerspectiveTransform(from, to);
    cv::Mat warped, mask;
    cv::warpPerspective(t, warped, homography, frame.size(), cv::INTER_LINEAR);
    // The warped target is black outside its outline; the mask keeps that black from covering the
    // scene. Nearest-neighbour sampling leaves the mask at 0 or 255.
    cv::warpPerspective(cv::Mat(t.size(), CV_8UC1, cv::Scalar(255)), mask, homography, frame.size(), cv::INTER_NEAREST);
    warped.copyTo(frame, mask);
    if (o.blurSigma > 0) cv::GaussianBlur(frame, frame, cv::Size(), o.blurSigma);
    if (o.noise > 0) {
        // Signed 16-bit values keep negative noise and sums above 255. The conversion back clamps:
        // 250 + 9 becomes 255 and 2 - 5 becomes 0.
        cv::Mat n(frame.size(), CV_16SC3);
        cv::randn(n, 0, o.noise);
        cv::Mat wide;
        frame.convertTo(wide, CV_16SC3);
        wide += n;
        wide.convertTo(frame, CV_8UC3);
    }
    if (o.jpegQuality > 0) {
        std::vector<unsigned char> bytes;
        cv::imencode(".jpg", frame, bytes, {cv::IMWRITE_JPEG_QUALITY, o.jpegQuality});
        frame = cv::imdecode(bytes, cv::IMREAD_COLOR);
    }
    return toPicture(frame);
}

void writePicture(const engine::Picture& picture, const std::string& path) {
    // Settings for both formats are passed, and the one that fits the extension applies.
    if (!cv::imwrite(path, toBgr(picture), {cv::IMWRITE_JPEG_QUALITY, 80, cv::IMWRITE_PNG_COMPRESSION, 9}))
        throw std::runtime_error("cannot write " + path);
}

}  // namespace kest::ar_pictures
