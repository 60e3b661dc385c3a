#pragma once
// The login scene's controller: starts the push service, signs in with Facebook, reads the
// profile and registers the sign-in with the activity server, whose answer carries the session
// cookie. On success the logo spins off and "hexMain" opens.
#include <optional>
#include <string>

#include "engine/elements.hpp"
#include "engine/task.hpp"
#include "platform/facebook.hpp"

namespace kest::flow {

class LoginHandler : public engine::BehaviourOf<LoginHandler> {
public:
    // ---- fields, in the order the scene knows them
    engine::Ref<engine::SceneObject> kestLogo;  // receives "SpeedUp" after a successful sign-in
    engine::Ref<engine::SceneObject> fbLogo;    // the Facebook button; "fb_login" invites a press
    engine::Ref<engine::Text> msgText;          // the message line
    std::string domain;                         // the server base address; from the settings when empty
    engine::Ref<engine::Animator> fb_anim;      // taken from fbLogo at start
    std::string fb_status = "Ready";            // progress of the Facebook steps; not shown

    void Start() override;

    // ---- Facebook steps (their callbacks reach the frame loop through onFrameLoop)
    void OnInitComplete();
    void OnHideApp(bool isGameShown);
    void FbLogin();
    void HandleResult(std::optional<platform::FacebookResult> result);
    void HandleMeResult(std::optional<platform::FacebookResult> result);
    // The device login waits for the user to confirm the code on another screen.
    void ShowSignInCode(const std::string& address, const std::string& code);

    // ---- frame tasks
    engine::Task<> KestLogin(std::string url);
    // Puts the text up at once, shows the line after `delay` seconds and hides it `last`
    // seconds later; `last` 0 keeps it. Overlapping calls are not cancelled.
    engine::Task<> ShowMessage(std::string message, float delay, float last);

    void ShowPrivacy();
    static void HandleNotificationOpened(const std::string& result);

    const engine::MessageTable* messages() const override;

private:
    std::string signInAddress() const;
    // No usable profile came: the user is asked to press the button again.
    void NoProfile();
    std::string greeting_;  // the greeting on screen, which a failure line goes under

};

}  // namespace kest::flow
