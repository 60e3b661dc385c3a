#pragma once
// The QR trigger screens "trigger_qr_api" and "trigger_qr_match": scans the camera for a code,
// lets the trigger's tag server ("api") or the mission's own code ("matching") decide, stores
// the member record in "mbrInfo", welcomes the member for two seconds and opens the mission's
// first keeper; a refusal shows a message and reopens the mission panel. A tag server that
// turns the look-up down or answers no member record gets a message, and scanning goes on. A
// "matching" trigger of a member the server holds no record of says to do the activity's tag
// scan first and reopens the mission panel.
#include <string>

#include "engine/elements.hpp"
#include "engine/task.hpp"
#include "net/records.hpp"
#include "trigger/camera_scanner.hpp"

namespace kest::trigger {

class TgrQRHandler : public engine::BehaviourOf<TgrQRHandler> {
public:
    // ---- fields, in the order the scene knows them
    engine::Ref<engine::Text> msgText;       // the message line
    CameraScanner camTexture;                // the chosen camera and its scanning
    bool flag = true;                        // scanning enabled
    bool busy = false;                       // a message is being shown
    // The live preview; its own aspect field keeps the feed's proportions, so it is also the
    // aspect-ratio control.
    engine::Ref<engine::RawImage> background;
    bool camAvailable = false;               // a camera feed was started

    void Start() override;
    void OnGUI() override;
    void OnDestroy() override;

    // The screen's handling of a decoded text, by the selected mission's trigger type.
    void HandleDecodedText(const std::string& text);

    // ---- frame tasks
    engine::Task<> WebGetMemberInfo(std::string tag);
    engine::Task<> WebQueryMemberInfo(int actId);
    // Raises `busy`, puts the text up at once, shows it after `delay` seconds and hides it
    // `last` seconds later (0 keeps it); `busy` clears at the end.
    engine::Task<> ShowMessage(std::string message, float delay, float last);
    // Wait, looking every 0.1 s, until no message is showing, then move on.
    engine::Task<> SelectKeeper();
    engine::Task<> SelectMission();

    // The way back without scanning: the mission panel again.
    void Back();

private:
    void Welcome(const net::MemberInfo& member);
    // Shows `message` and scans again; `tag` is not looked up again while its code stays in view.
    void ScanAgain(const std::string& tag, std::string message);
    engine::Task<> UntilNotBusy();

    std::string unanswered_;        // the tag last given up on, or the other mission's code last said
    double unansweredSeenAt_ = 0;   // world time its code was last decoded
    engine::TaskHandle notThisMission_;  // the message that the code in view is not this mission's
};

// The welcome text of a member record.
std::string welcomeText(const net::MemberInfo& member);

}  // namespace kest::trigger
