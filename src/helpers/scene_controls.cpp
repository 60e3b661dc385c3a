/*
 * Turns button calls into the client's quit or into actions bound by the scene; where either is
 * missing, an error is logged instead.
 */
#include "helpers/scene_controls.hpp"

#include "engine/log.hpp"
#include "engine/world.hpp"
#include "platform/system.hpp"

namespace kest::helpers {

void ApplicationManager::Quit() {
    if (auto* system = world().services().system) system->quit();
    else logError("ApplicationManager: no system service to end the client");
}

namespace {
void follow(const std::function<void()>& action, const char* name) {
    // An empty std::function would throw when called, hence the test.
    if (action) action();
    else logError(std::string("MiceController: no ") + name + " action bound by the scene");
}
}  // namespace

void MiceController::Play() { follow(play, "play"); }
void MiceController::Back() { follow(back, "back"); }

}  // namespace kest::helpers
