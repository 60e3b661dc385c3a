#include "flow/kest_logo.hpp"

#include <cmath>

#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "platform/system.hpp"

namespace kest::flow {

namespace {

constexpr float kPressDip = 0.05f;
// Under this spin (degrees a second) the logo stops spinning and turns to its rest: its mark
// facing the viewer. Left to its decay it would stop at any angle, often edge-on.
constexpr float kSettleSpeed = 30;
constexpr float kSettleRate = 5;  // per second: the share of the remaining turn made each second
constexpr float kAtRest = 1e-6f;  // 1 - |cos| of half the turn left, under which it is at rest

// One step from `q` towards the rest orientation (the identity: the mark's front towards the
// camera, upright), the shorter way round; exactly the rest once close.
engine::Quat towardRest(engine::Quat q, float dt) {
    if (q.w < 0) q = {-q.w, -q.x, -q.y, -q.z};  // the same orientation, nearer the identity
    if (1 - q.w < kAtRest) return {};
    const float t = 1 - std::exp(-kSettleRate * dt);
    return engine::Quat{q.w + (1 - q.w) * t, q.x * (1 - t), q.y * (1 - t), q.z * (1 - t)}.normalized();
}

}  // namespace

void KestLogoHandler::OnPointerOver() {
    const auto& input = world().input();
    if (input.wentDown()) object().localPosition.y -= kPressDip;
    if (input.wentUp()) {
        object().localPosition.y += kPressDip;
        // Only where a navigation controller lives: on the login screen a fresh one would
        // start up and take the screen away from the sign-in.
        if (auto* gm = GameManager::Existing(world())) gm->ToggleUserMenu();
    }
}

void KestLogoRotate::Update() {
    if (!leave && RotateAmount.magnitude() < kSettleSpeed) {
        RotateAmount = {};
        object().localRotation = towardRest(object().localRotation, world().deltaTime());
        return;
    }
    object().rotateLocal(RotateAmount * world().deltaTime());
    if (leave) {
        RotateAmount += {50, 50, 50};
        object().translate({0, 2, 0});  // per frame on purpose: it leaves at any frame rate
    }
    RotateAmount = RotateAmount * 0.99f;
}

void KestLogoRotate::OnPointerDown() {
    auto& random = *world().services().system;
    RotateAmount.x = float(random.randomInt(800, 1000));
    RotateAmount.y = float(random.randomInt(800, 1000));
    RotateAmount.z = float(random.randomInt(800, 1000));
}

void KestLogoRotate::SpeedUp() { leave = true; }

const engine::MessageTable* KestLogoRotate::messages() const {
    static const auto table =
        engine::MessageTable::of<KestLogoRotate>({{"SpeedUp", engine::handler(&KestLogoRotate::SpeedUp)}});
    return &table;
}

}  // namespace kest::flow
