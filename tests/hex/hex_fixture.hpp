#pragma once
// A world with fake services, a started navigation controller and the real tile template.
#include <gtest/gtest.h>

#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "hex/hex_behaviour.hpp"
#include "scenes/hex_tile.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_http.hpp"
#include "support/fake_prefs.hpp"
#include "support/fake_system.hpp"
#include "support/log_capture.hpp"

namespace kest::testing {

inline void expectColor(engine::Color got, engine::Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-5f);
    EXPECT_NEAR(got.g, want.g, 1e-5f);
    EXPECT_NEAR(got.b, want.b, 1e-5f);
    EXPECT_NEAR(got.a, want.a, 1e-5f);
}

inline float distance(engine::Vec3 a, engine::Vec3 b) { return (a - b).magnitude(); }

class HexTest : public ::testing::Test, protected FakePlatform {
protected:
    LogCapture log;
    engine::World world{services(), settings()};
    flow::GameManager& gm = startController();

    // Signed in, so the controller starts and then waits on its version check.
    flow::GameManager& startController() {
        prefs.values["COOKIE"] = "laravel_session=abc";
        auto& g = flow::GameManager::Instance(world);
        g.hex = scenes::hexTileTemplate(world).self();
        world.step(1.f / 60);
        return g;
    }

    // A copy of the template at `start` that will approach `centre`, as the board makes them.
    hex::HexBehaviour& tile(engine::Vec3 start, engine::Vec3 centre, int missionId = 0, int activityId = 0) {
        auto& object = world.instantiate(scenes::hexTileTemplate(world), start, {});
        object.send("SetCenterPos", centre);
        object.send("SetMissionId", missionId);
        object.send("SetActivityId", activityId);
        return *object.get<hex::HexBehaviour>();
    }

    // A tile that has come to rest at its place.
    hex::HexBehaviour& restingTile(int missionId = 0, int activityId = 0) {
        auto& t = tile({2.04f, 0, 1.1778f}, {0.51f, 0, 0.2944f}, missionId, activityId);
        world.stepSeconds(0.6);
        return t;
    }

    // Pointer down over `downOn` and up over `upOn` (null: over nothing), one frame each.
    void press(engine::SceneObject* downOn, engine::SceneObject* upOn) {
        auto over = [&](engine::SceneObject* o) {
            if (o) world.input().setHoverOverride(o->self());
            else world.input().clearHoverOverride();
        };
        over(downOn);
        world.input().pointerDown({10, 10});
        world.step(1.f / 60);
        over(upOn);
        world.input().pointerUp({10, 10});
        world.step(1.f / 60);
        world.input().clearHoverOverride();
    }
};

}  // namespace kest::testing
