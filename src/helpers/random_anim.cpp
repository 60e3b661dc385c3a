/*
 * Update starts a wait when the flag is up, and the wait raises the flag again when it ends.
 */
#include "helpers/random_anim.hpp"

#include <stdexcept>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "platform/system.hpp"

namespace kest::helpers {

void random_anim::Update() {
    if (playAnim) object().start(WaitAnim());
}

engine::Task<> random_anim::WaitAnim() {
    // Lowered before the wait, so that Update does not start another one each frame.
    playAnim = false;
    auto* system = world().services().system;
    if (!system) throw std::runtime_error("no system service for random numbers");
    const int wait = system->randomInt(10, 20);
    logLine("Time" + std::to_string(wait) + " Play");
    co_await engine::seconds(double(wait));
    playAnim = true;
}

}  // namespace kest::helpers
