/*
 * Fills in the stored name and e-mail once at start and passes both menu actions on to
 * GameManager.
 */
#include "flow/user_menu_handler.hpp"

#include "engine/elements.hpp"
#include "flow/game_manager.hpp"
#include "net/pref_keys.hpp"
#include "platform/prefs.hpp"

namespace kest::flow {

namespace {

// Does nothing when the reference is empty or its object has no Text, so the menu starts without
// them.
void putText(const engine::Ref<engine::SceneObject>& holder, std::string text) {
    if (auto* o = holder.get())
        if (auto* t = o->get<engine::Text>()) t->text = std::move(text);
}

}  // namespace

void UserMenuHandler::Start() {
    const auto& prefs = *world().services().prefs;
    putText(userName, prefs.get(net::prefkey::name));
    putText(userEmail, prefs.get(net::prefkey::email));
}

void UserMenuHandler::QuitMenu() { GameManager::Instance(world()).ToggleUserMenu(); }

void UserMenuHandler::LogoutFB() { GameManager::Instance(world()).FbLogout(); }

}  // namespace kest::flow
