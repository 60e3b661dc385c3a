#pragma once
// The redeem screen: the camera looks for a store's gift code; when the wallet's balance is
// above the gift's price the screen asks for confirmation, and the confirmation pays the
// price to the store's address by a transfer on the chain, tracked until it is mined. A
// payment still undecided when the screen closed (or the client stopped) is tracked again as
// the screen opens, and scanning stops for it as for a confirmed gift.
#include <string>

#include "engine/elements.hpp"
#include "engine/scene_object.hpp"
#include "engine/task.hpp"
#include "net/records.hpp"
#include "reward/wallet.hpp"
#include "trigger/camera_scanner.hpp"

namespace kest::reward {

class RedeemHandler : public engine::BehaviourOf<RedeemHandler> {
public:
    // ---- the scene's objects
    engine::Ref<engine::Text> msgText;
    trigger::CameraScanner camTexture;
    engine::Ref<engine::RawImage> background;  // the live preview
    engine::Ref<engine::SceneObject> confirmBtn;

    // ---- state
    bool flag = true;  // scanning
    bool camAvailable = false;
    net::GiftInfo giftInfo;
    std::string balance = "0";  // whole tokens, as the server wrote it

    void Start() override;
    void OnGUI() override;
    void OnDestroy() override;

    // ---- controls
    // Pays the gift on show; a press while its payment is tracked joins that payment.
    void ConfirmRedeem();
    void Back();

    // ---- frame tasks
    engine::Task<> WebGetBalance(std::string address);
    engine::Task<> Pay(net::GiftInfo gift);
    // Tracks the payments the outbox still holds, one after another, and shows how they end.
    engine::Task<> Resume();

    // One decoded text of the scan step; throws for a text that is no gift record it can judge.
    // Ignored while a payment is tracked.
    void HandleDecodedText(const std::string& text);

private:
    void setMessage(std::string text);
    void showOutcome(const PaymentOutcome& outcome, const std::string& giftName);
    PaymentEvents events(std::string giftName);

    engine::TaskHandle payment_;  // the one payment task of the screen
    std::string paying_;          // the group of the gift it pays
    std::string undecided_;       // what the screen said of it last
};

}  // namespace kest::reward
