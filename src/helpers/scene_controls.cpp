#include "helpers/scene_controls.hpp"

#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "platform/system.hpp"

namespace kest::helpers {

void ApplicationManager::Quit() {
    if (auto* system = world().services().system) system->quit();
    else logError("ApplicationManager: no system service to end the client");
}

void MiceController::Play() { flow::GameManager::Instance(world()).SelectActivity(); }
void MiceController::Back() { flow::GameManager::Instance(world()).SelectMain(); }

}  // namespace kest::helpers
