// The fixed view of the board.
#include <gtest/gtest.h>

#include "board_fixture.hpp"

namespace kest::testing {
namespace {

using engine::Vec3;

TEST(CameraTest, TheFiveColumnsOfTheBoardFillThePortraitView) {
    const render::Camera camera(kViewWidth, kViewHeight);
    // The board has five columns: outer corners of the tiles two columns out on either side,
    // and of the rows three away in front and behind.
    const Vec3 inside[] = {{1.02f + 0.34f, 0, 0}, {-1.02f - 0.34f, 0, 0}, {0, 0, 3 * 0.589f + 0.29f}, {0, 0, -3 * 0.589f - 0.29f}};
    for (const Vec3& p : inside) {
        auto s = camera.project(p);
        ASSERT_TRUE(s);
        EXPECT_GT(s->x, 0) << p.x << "," << p.z;
        EXPECT_LT(s->x, kViewWidth) << p.x << "," << p.z;
        EXPECT_GT(s->y, 0) << p.x << "," << p.z;
        EXPECT_LT(s->y, kViewHeight) << p.x << "," << p.z;
    }
    // ... and fill it: the outer column reaches past four fifths of the half width.
    EXPECT_GT(camera.project({1.02f + 0.34f, 0, 0})->x - kViewWidth / 2.f, 0.8f * kViewWidth / 2);
    // The board is seen from the front: nearer rows (smaller z) lie lower on the screen.
    EXPECT_GT(camera.project({0, 0, -1})->y, camera.project({0, 0, 1})->y);
    EXPECT_GT(camera.project({1, 0, 0})->x, camera.project({-1, 0, 0})->x);
}

TEST(CameraTest, TheRayThroughAProjectedPointPassesThroughIt) {
    const render::Camera camera(kViewWidth, kViewHeight);
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1.2f, 0.3f, -0.8f}, Vec3{-0.7f, 2.7f, 1.5f}}) {
        auto s = camera.project(p);
        ASSERT_TRUE(s);
        render::Ray ray = camera.rayThrough(s->x, s->y);
        Vec3 along = ray.direction * render::dot(p - ray.origin, ray.direction);
        EXPECT_LT((ray.origin + along - p).magnitude(), 1e-3f);
    }
    EXPECT_FALSE(camera.project(camera.eye() + Vec3{0, 1, -1}));  // behind the camera
}

}  // namespace
}  // namespace kest::testing
