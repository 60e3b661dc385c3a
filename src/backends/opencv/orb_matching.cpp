/*
 * Learns a flat picture as ORB features and later finds its four corners in frames. `learn` and
 * `find` both reduce their pixels through `grey`, and the learnt keypoints and target size share
 * one scaled coordinate system, so a homography from target to frame can carry the target's
 * corners over. `find` gives up at each stage that leaves too little evidence, and its last step
 * turns the corners back into pixels of the frame as it was passed in.
 */
#include "backends/opencv/orb_matching.hpp"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

namespace kest::backends {
namespace {

// The target is learnt at this size of its longer side: larger adds features no frame shows
// sharply, smaller loses the far views.
constexpr int kTargetSide = 480;

cv::Mat grey(platform::PixelView view, int maxWidth, double& scale) {
    // Wraps the caller's pixels without copying them; the cast only satisfies the constructor,
    // since they are just read here.
    const cv::Mat rgba(view.height, view.width, CV_8UC4, const_cast<std::uint8_t*>(view.rgba));
    cv::Mat g;
    scale = view.width > maxWidth ? double(maxWidth) / view.width : 1.0;
    if (scale < 1.0) {
        cv::Mat small;
        cv::resize(rgba, small, cv::Size(), scale, scale, cv::INTER_AREA);
        cv::cvtColor(small, g, cv::COLOR_RGBA2GRAY);
    } else {
        cv::cvtColor(rgba, g, cv::COLOR_RGBA2GRAY);
    }
    return g;
}

// Positive when o, a, b turn clockwise on screen, as y grows downward: (0,0), (4,0), (4,3) give 4
// * 3 - 0 * 4 = 12.
double cross(cv::Point2f o, cv::Point2f a, cv::Point2f b) {
    return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
}

// A view of a flat picture is a convex quadrilateral of the same turning sense (no mirror),
// not a sliver, and not tiny.
bool plausible(const std::vector<cv::Point2f>& q, cv::Size frame) {
    for (int i = 0; i < 4; ++i)
        if (cross(q[i], q[(i + 1) % 4], q[(i + 2) % 4]) <= 0) return false;
    const double area = std::abs(cv::contourArea(q));
    // A 640x480 frame asks for at least 1536 square pixels.
    if (area < 0.005 * frame.area()) return false;
    double shortest = 1e18, longest = 0;
    for (int i = 0; i < 4; ++i) {
        const double side = cv::norm(q[(i + 1) % 4] - q[i]);
        shortest = std::min(shortest, side);
        longest = std::max(longest, side);
    }
    if (shortest < 8 || longest > 12 * shortest) return false;
    // A homography that sends part of the target past the horizon throws corners far out.
    const double reach = 3.0 * std::max(frame.width, frame.height);
    for (const auto& p : q)
        if (std::abs(p.x) > reach || std::abs(p.y) > reach) return false;
    return true;
}

class OrbTarget : public platform::TargetMatcher {
public:
    OrbTarget(OrbMatching::Options options, std::vector<cv::KeyPoint> keys, cv::Mat descriptors, cv::Size size)
        : options_(options), keys_(std::move(keys)), descriptors_(std::move(descriptors)), size_(size),
          orb_(cv::ORB::create(options.frameFeatures, 1.2f, 8, 21, 0, 2, cv::ORB::HARRIS_SCORE, 21)),
          matcher_(cv::NORM_HAMMING) {}

    std::optional<platform::TargetCorners> find(platform::PixelView frame) override {
        if (!frame.rgba || frame.width < 16 || frame.height < 16) return std::nullopt;
        double scale = 1;
        const cv::Mat g = grey(frame, options_.frameWidth, scale);
        std::vector<cv::KeyPoint> keys;
        cv::Mat descriptors;
        orb_->detectAndCompute(g, cv::noArray(), keys, descriptors);
        if (int(keys.size()) < options_.minInliers) return std::nullopt;

        std::vector<std::vector<cv::DMatch>> pairs;
        // The frame's features are the queries and the target's the training set, which decides
        // the index used for each side below. Two neighbours are fetched for the ratio test: a
        // best distance of 30 against 40 passes, being under 32, while 35 is too ambiguous.
        matcher_.knnMatch(descriptors, descriptors_, pairs, 2);
        std::vector<cv::Point2f> from, to;
        for (const auto& p : pairs)
            if (p.size() == 2 && p[0].distance < 0.8f * p[1].distance) {
                from.push_back(keys_[p[0].trainIdx].pt);
                to.push_back(keys[p[0].queryIdx].pt);
            }
        if (int(from.size()) < options_.minInliers) return std::nullopt;

        std::vector<unsigned char> inlierMask;
        const cv::Mat h = cv::findHomography(from, to, cv::USAC_DEFAULT, 4.0, inlierMask, 2000, 0.995);
        if (h.empty()) return std::nullopt;
        const int inliers = cv::countNonZero(inlierMask);
        // With the default options 60 good matches need 20 inliers, as a quarter would be only 15;
        // above 80 the share decides, so 200 need 50.
        if (inliers < options_.minInliers || inliers < options_.minInlierShare * float(from.size())) return std::nullopt;

        const float w = float(size_.width), hgt = float(size_.height);
        // Clockwise from the top left, the turning sense `plausible` demands; a mirrored result
        // comes out the other way round and is rejected.
        std::vector<cv::Point2f> corners{{0, 0}, {w, 0}, {w, hgt}, {0, hgt}}, seen;
        cv::perspectiveTransform(corners, seen, h);
        if (!plausible(seen, g.size())) return std::nullopt;
        platform::TargetCorners out;
        // Undoes the reduction by `grey`: a 1280 wide frame searched at 640 has scale 0.5, so x =
        // 320 becomes 640.
        for (int i = 0; i < 4; ++i) out.points[i] = {float(seen[i].x / scale), float(seen[i].y / scale)};
        return out;
    }

private:
    OrbMatching::Options options_;
    std::vector<cv::KeyPoint> keys_;
    cv::Mat descriptors_;
    cv::Size size_;  // of the learnt (scaled) target
    cv::Ptr<cv::ORB> orb_;
    cv::BFMatcher matcher_;
};

}  // namespace

OrbMatching::OrbMatching(Options options) : options_(options) { cv::setNumThreads(0); }

std::unique_ptr<platform::TargetMatcher> OrbMatching::learn(platform::PixelView target, std::string& error) {
    if (!target.rgba || target.width < 32 || target.height < 32) {
        error = "the target of " + std::to_string(target.width) + "x" + std::to_string(target.height) +
                " pixels is too small";
        return nullptr;
    }
    double scale = 1;
    const int longer = std::max(target.width, target.height);
    // `grey` limits the width only, so the limit for the longer side is converted: 1000x2000 gives
    // a width of 240 and thus 240x480. A target already smaller than that is not enlarged.
    const cv::Mat g = grey(target, target.width * kTargetSide / longer, scale);
    // Apart from the feature count, these settings must equal those in OrbTarget's constructor, or
    // the descriptors of target and frame would not be comparable.
    auto orb = cv::ORB::create(options_.targetFeatures, 1.2f, 8, 21, 0, 2, cv::ORB::HARRIS_SCORE, 21);
    std::vector<cv::KeyPoint> keys;
    cv::Mat descriptors;
    orb->detectAndCompute(g, cv::noArray(), keys, descriptors);
    // A view shows only part of the features again, so four times the required inliers must exist:
    // 80 by default.
    if (int(keys.size()) < 4 * options_.minInliers) {
        error = "the target has " + std::to_string(keys.size()) + " features, too few to be found again";
        return nullptr;
    }
    return std::make_unique<OrbTarget>(options_, std::move(keys), std::move(descriptors), g.size());
}

}  // namespace kest::backends
