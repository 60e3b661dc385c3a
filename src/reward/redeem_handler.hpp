#pragma once
// The redeem screen: the camera looks for a store's gift code; when the wallet's balance is
// above the gift's price the screen asks for confirmation, and the confirmation pays the
// price to the store's address by a transfer on the chain.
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
    void ConfirmRedeem();
    void Back();

    // ---- frame tasks
    engine::Task<> WebGetBalance(std::string address);
    engine::Task<> Pay(net::GiftInfo gift);

    // One decoded text of the scan step; throws for a text that is no gift record it can judge.
    void HandleDecodedText(const std::string& text);

private:
    void setMessage(std::string text);
    TransferState transfer_;
};

}  // namespace kest::reward
