#include "flow/kest_logo.hpp"

#include "engine/world.hpp"
#include "flow/game_manager.hpp"
#include "platform/system.hpp"

namespace kest::flow {

namespace {
constexpr float kPressDip = 0.05f;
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
