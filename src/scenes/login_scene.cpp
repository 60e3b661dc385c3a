/*
 * Builds the sign-in screen and the user menu, each tied together by references and Animator
 * flags. On the sign-in screen LoginHandler knows the logo, the button and the message, and
 * FbLogoAction points back to the handler's object. FlagAnimation links state to looks: each frame
 * it reads a named flag and passes it to a function, which makes the Facebook button pulse or
 * shows and hides the menu's elements.
 */
#include "scenes/login_scene.hpp"

#include <cmath>
#include <functional>
#include <string>

#include "engine/elements.hpp"
#include "flow/fb_logo_action.hpp"
#include "scenes/logo.hpp"
#include "flow/login_handler.hpp"
#include "flow/user_menu_handler.hpp"
#include "scenes/screen_layout.hpp"

namespace kest::scenes {

namespace {

// Stands in for the scenes' animations: every frame hands one flag of the object's Animator
// to `apply`.
class FlagAnimation : public engine::BehaviourOf<FlagAnimation> {
public:
    std::string flag;
    // Must be set right after the behaviour is added: Update calls it without a check, and an
    // empty std::function throws.
    std::function<void(engine::SceneObject& object, bool on, double time)> apply;

    void Update() override {
        auto* anim = object().get<engine::Animator>();
        // An object without an Animator counts as having its flag off.
        apply(object(), anim && anim->getBool(flag), world().time());
    }
};

// Switches the elements of the direct children only; deeper descendants keep their state, and so
// do the objects' active flags.
void showChildren(engine::SceneObject& parent, bool shown) {
    for (auto* child : parent.children())
        for (auto& b : child->behaviours())
            if (auto* element = dynamic_cast<engine::Element*>(b.get())) element->enabled = shown;
}

engine::SceneObject& buildFacebookButton(engine::World& world) {
    const engine::Color blue{0.23f, 0.35f, 0.6f, 1};
    // No onClick: the release goes to FbLogoAction, so the sign-in starts once.
    auto& button = screenButton(world, "FbLogo", "使用 Facebook 登入", {0.15f, 0.72f, 0.7f, 0.08f}, nullptr);
    button.color = blue;
    auto& object = button.object();
    object.add<engine::Animator>();
    auto& pulse = object.add<FlagAnimation>();
    pulse.flag = "fb_login";
    pulse.apply = [blue](engine::SceneObject& o, bool on, double time) {
        // The sine swings the glow between 0 and 0.3, so blue peaks at 0.6 + 0.3 = 0.9 and no
        // channel passes 1. With the flag off the glow is 0, which restores the plain colour.
        float glow = on ? 0.15f * float(1 + std::sin(time * 4)) : 0;
        o.get<engine::Button>()->color = {blue.r + glow, blue.g + glow, blue.b + glow, 1};
    };
    object.add<flow::FbLogoAction>();
    return object;
}

}  // namespace

void buildLoginScene(engine::World& world) {
    world.create("Main Camera").add<engine::CameraBackground>().color = {0.08f, 0.1f, 0.18f, 1};
    auto& logo = buildLogo(world, {0, 1.2f, 0});
    auto& fbButton = buildFacebookButton(world);
    auto& message = screenText(world, "MsgText", "", {0.05f, 0.58f, 0.9f, 0.12f}, 0.032f);
    message.enabled = false;

    auto& handlerObject = world.create("LoginHandler");
    auto& handler = handlerObject.add<flow::LoginHandler>();
    handler.kestLogo = logo.self();
    handler.fbLogo = fbButton.self();
    handler.msgText = message.object().ref<engine::Text>();
    // Filled in here because buildFacebookButton runs before the handler's object exists.
    fbButton.get<flow::FbLogoAction>()->loginHandler = handlerObject.self();

    auto login = handlerObject.ref<flow::LoginHandler>();
    auto& privacy = screenButton(world, "PrivacyButton", "隱私權政策", {0.3f, 0.9f, 0.4f, 0.05f}, [login] {
        if (auto* h = login.get()) h->ShowPrivacy();
    });
    privacy.color = {0.3f, 0.3f, 0.35f, 1};
}

engine::SceneObject& buildUserMenu(engine::World& world) {
    auto& menu = world.create("UserMenu");
    menu.add<engine::Animator>();
    auto& handler = menu.add<flow::UserMenuHandler>();

    auto& panel = world.create("Panel", &menu).add<engine::Image>();
    panel.rect = {0.1f, 0.25f, 0.8f, 0.53f};
    panel.color = {0.12f, 0.14f, 0.22f, 0.95f};
    panel.order = 15;
    // The texts go above the panel (order 15) and below its buttons.
    auto& name = screenText(world, "userName", "", {0.15f, 0.3f, 0.7f, 0.06f}, 0.035f, &menu);
    auto& email = screenText(world, "userEmail", "", {0.15f, 0.38f, 0.7f, 0.05f}, 0.028f, &menu);
    name.order = email.order = 16;
    handler.userName = name.object().self();
    handler.userEmail = email.object().self();
    auto ref = menu.ref<flow::UserMenuHandler>();
    screenButton(world, "QuitMenu", "關閉選單", {0.2f, 0.5f, 0.6f, 0.06f},
                 [ref] { if (auto* h = ref.get()) h->QuitMenu(); }, &menu);
    screenButton(world, "Logout", "登出", {0.2f, 0.6f, 0.6f, 0.06f},
                 [ref] { if (auto* h = ref.get()) h->LogoutFB(); }, &menu);
    screenButton(world, "TableGameButton", "桌遊配對", {0.2f, 0.7f, 0.6f, 0.06f},
                 [&world] { world.loadScene("TableGame"); }, &menu);

    auto& follow = menu.add<FlagAnimation>();
    follow.flag = "Open";
    // Runs on every update, so an enabled flag set elsewhere on a menu child's element lasts only
    // until the next one.
    follow.apply = [](engine::SceneObject& o, bool open, double) { showChildren(o, open); };
    // Hides the menu before its first update; it has to come after the children are created, since
    // it walks those present.
    showChildren(menu, false);
    return menu;
}

}  // namespace kest::scenes
