// The target matcher over camera-like views: each target is found in views shrunk, turned,
// tilted, blurred, noisy and JPEG-compressed, with corners where the target was drawn, and
// nothing is found in frames that hold no target or another target.
#include <gtest/gtest.h>

#include <cmath>

#include "backends/opencv/orb_matching.hpp"
#include "target_views.hpp"

namespace kest {
namespace {

using ar_pictures::TargetKind;
using ar_pictures::ViewOptions;

// The name goes into the trace of a failure, to tell which of the views was not recognised.
struct ViewCase {
    const char* name;
    TargetKind kind;
    ViewOptions view;
};

// Learning gives a null matcher and a reason when it fails. EXPECT only records that, so callers
// must check the result with ASSERT before they use it. The OrbMatching is a temporary that is
// gone after the statement, so the matcher has to work without it.
std::unique_ptr<platform::TargetMatcher> learnt(const engine::Picture& target) {
    std::string error;
    auto matcher = backends::OrbMatching().learn({target.rgba.data(), target.width, target.height}, error);
    EXPECT_TRUE(matcher) << error;
    return matcher;
}

// The view passes a bare pointer to the picture's pixels, so the frame must live through the call.
std::optional<platform::TargetCorners> find(platform::TargetMatcher& matcher, const engine::Picture& frame) {
    return matcher.find({frame.rgba.data(), frame.width, frame.height});
}

TEST(Recognition, FindsTheTargetInWarpedViewsWhereItWasDrawn) {
    // Fields left out keep the defaults of ViewOptions, so each case names just what makes its
    // view hard.
    const ViewCase cases[] = {
        {"stage, straight on", TargetKind::StageBackdrop, {.scale = 0.6f}},
        {"stage, small and tilted", TargetKind::StageBackdrop, {.scale = 0.3f, .tiltDegrees = 35, .shiftX = 0.2f}},
        {"stage, turned and blurred", TargetKind::StageBackdrop, {.scale = 0.5f, .rotationDegrees = 25, .blurSigma = 1.2f}},
        {"stage, 1080p, noisy JPEG", TargetKind::StageBackdrop,
         {.width = 1920, .height = 1080, .scale = 0.45f, .tiltDegrees = -30, .noise = 6, .jpegQuality = 60}},
        {"sign, filling the frame", TargetKind::StallSign, {.scale = 0.95f}},
        {"sign, tilted 45°", TargetKind::StallSign, {.scale = 0.55f, .tiltDegrees = 45}},
        {"sign, turned back, noisy JPEG", TargetKind::StallSign,
         {.scale = 0.5f, .rotationDegrees = -30, .noise = 5, .jpegQuality = 60, .backgroundSeed = 3}},
        {"lantern, small", TargetKind::Lantern, {.scale = 0.35f, .shiftY = 0.15f}},
        {"lantern, tilted and turned", TargetKind::Lantern, {.scale = 0.6f, .rotationDegrees = 15, .tiltDegrees = -35}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::Picture target = ar_pictures::makeTarget(c.kind);
        auto matcher = learnt(target);
        ASSERT_TRUE(matcher);
        const engine::Picture frame = ar_pictures::makeView(target, c.view);
        auto corners = find(*matcher, frame);
        // Stops the test here, since the corners are read through the optional below.
        ASSERT_TRUE(corners);
        // The centre is the mean of the four corners, each adding a quarter of its position.
        float cx = 0, cy = 0;
        for (const auto& p : corners->points) cx += p[0] / 4, cy += p[1] / 4;
        // The target's centre is where the view put it (the mean of the corners shifts a little
        // under tilt, by far less than this).
        EXPECT_NEAR(cx, frame.width * (0.5f + c.view.shiftX), 0.05f * frame.width);
        // The shift is a share of the frame: a shiftY of 0.15 puts the centre at 0.65 of the
        // height. The tolerance grows with the frame as well, 54 pixels at a height of 1080.
        EXPECT_NEAR(cy, frame.height * (0.5f + c.view.shiftY), 0.05f * frame.height);
        // Top left stays top left: the corners keep their order.
        EXPECT_LT(corners->points[0][0], corners->points[1][0]);
        // Corner 1 lies above corner 2, and corner 0 left of corner 1. This holds for all cases
        // because none turns the target by more than 30°; a mirrored or upside-down match would
        // break it.
        EXPECT_LT(corners->points[1][1], corners->points[2][1]);
    }
}

TEST(Recognition, FindsNothingInFramesWithoutTheTarget) {
    const engine::Picture stage = ar_pictures::makeTarget(TargetKind::StageBackdrop);
    auto matcher = learnt(stage);
    ASSERT_TRUE(matcher);
    // Twelve scenes, seeds 100 to 111, so that one lucky background does not decide the result.
    for (unsigned seed = 100; seed < 112; ++seed) {
        SCOPED_TRACE(seed);
        EXPECT_FALSE(find(*matcher, ar_pictures::makeScene(seed, 1280, 720)));
    }
    // The other targets are rich in detail themselves, so a matcher that accepts just any textured
    // picture fails here.
    for (TargetKind other : {TargetKind::StallSign, TargetKind::Lantern}) {
        SCOPED_TRACE(int(other));
        EXPECT_FALSE(find(*matcher, ar_pictures::makeView(ar_pictures::makeTarget(other), {.scale = 0.7f})));
    }
    // A frame of one colour offers no features to compare; the matcher must answer "nothing" and
    // not fail on the empty set.
    const engine::Picture black{.width = 1280, .height = 720, .rgba = std::vector<std::uint8_t>(1280 * 720 * 4, 0)};
    EXPECT_FALSE(find(*matcher, black));
}

TEST(Recognition, RefusesATargetWithoutTexture) {
    // Every byte is 200, so the picture is large enough but has no edge or corner to learn; the
    // tiny one is a mere 8 by 8 pixels.
    const engine::Picture plain{.width = 400, .height = 300, .rgba = std::vector<std::uint8_t>(400 * 300 * 4, 200)};
    const engine::Picture tiny{.width = 8, .height = 8, .rgba = std::vector<std::uint8_t>(8 * 8 * 4, 0)};
    for (const auto* target : {&plain, &tiny}) {
        // Declared inside the loop, so each target starts with an empty text and must bring its
        // own reason.
        std::string error;
        EXPECT_FALSE(backends::OrbMatching().learn({target->rgba.data(), target->width, target->height}, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace kest
