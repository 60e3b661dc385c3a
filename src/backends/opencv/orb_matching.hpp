#pragma once
// Finding a flat target in frames with OpenCV: ORB features of the target learnt once, each
// frame's features matched to them (Hamming distance, ratio test) and a RANSAC homography
// (OpenCV's USAC: a twentieth of the time of plain RANSAC on frames without the target, where
// plain RANSAC runs all its iterations) that enough matches agree on and that maps the target
// to a plausible quadrilateral.
#include "platform/image_matcher.hpp"

namespace kest::backends {

class OrbMatching : public platform::ImageMatching {
public:
    struct Options {
        // Frames are searched at this width at most (narrower ones as they are): the work grows
        // with the pixels, and a target worth finding is larger than a few dozen of them.
        int frameWidth = 640;
        int frameFeatures = 800;
        int targetFeatures = 500;
        // Matches the homography must explain, and the share of the good matches they make up.
        int minInliers = 20;
        float minInlierShare = 0.25f;
    };
    // Turns OpenCV's own thread pool off, for the whole process: the matcher already has a
    // worker thread of its own, and one core a frame leaves the others to the frame loop and
    // the camera (the pool's threads also end unseen by the thread sanitizer).
    OrbMatching() : OrbMatching(Options{}) {}
    explicit OrbMatching(Options options);
    std::unique_ptr<platform::TargetMatcher> learn(platform::PixelView target, std::string& error) override;

private:
    Options options_;
};

}  // namespace kest::backends
