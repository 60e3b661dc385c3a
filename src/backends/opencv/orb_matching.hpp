#pragma once
// Finding a flat target in frames with OpenCV: ORB features of the target learnt once, each
// frame's features matched to them (Hamming distance, ratio test) and a RANSAC homography
// that enough matches agree on and that maps the target to a plausible quadrilateral.
#include "platform/image_matcher.hpp"

namespace kest::backends {

class OrbMatching : public platform::ImageMatching {
public:
    struct Options {
        // Frames are searched at this width at most (narrower ones as they are): the work grows
        // with the pixels, and a target worth finding is larger than a few dozen of them.
        int frameWidth = 640;
        int frameFeatures = 1000;
        int targetFeatures = 800;
        // Matches the homography must explain, and the share of the good matches they make up.
        int minInliers = 20;
        float minInlierShare = 0.25f;
    };
    OrbMatching() = default;
    explicit OrbMatching(Options options) : options_(options) {}
    std::unique_ptr<platform::TargetMatcher> learn(platform::PixelView target, std::string& error) override;

private:
    Options options_;
};

}  // namespace kest::backends
