#include "reward/redeem_handler.hpp"

#include <stdexcept>

#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "net/record_reader.hpp"
#include "reward/token_amount.hpp"

namespace kest::reward {

using engine::Task;
using flow::GameManager;

void RedeemHandler::Start() {
    const auto& settings = world().settings();
    camAvailable = camTexture.open(world().services().camera, world().services().qr, settings.screenWidth,
                                   settings.screenHeight);
    if (!camAvailable) return;
    const std::string address = walletAddress(world());
    logLine("wallet address: " + address);
    object().start(WebGetBalance(address));
}

void RedeemHandler::OnDestroy() { camTexture.stop(); }

void RedeemHandler::OnGUI() {
    if (!flag || !camAvailable) return;
    camTexture.scanStep(background.get(), [this](const std::string& text) { HandleDecodedText(text); });
}

void RedeemHandler::setMessage(std::string text) {
    if (auto* t = msgText.get()) t->text = std::move(text);
}

Task<> RedeemHandler::WebGetBalance(std::string address) {
    const std::optional<int> noActivity;
    auto answer = co_await getAccountBalance(world(), address, noActivity);
    if (!answer) co_return;
    if (!isDecimal(*answer)) {
        logError("redeem: the balance \"" + *answer + "\" is not a decimal number; it stays " + balance);
        co_return;
    }
    balance = *answer;
}

void RedeemHandler::HandleDecodedText(const std::string& text) {
    auto gift = net::readRecord<net::GiftInfo>(text);  // throws for a text that is not JSON
    giftInfo = gift.value_or(net::GiftInfo{});
    if (!gift || giftInfo.giftName.empty() || giftInfo.giftPoints.empty() || giftInfo.storeAddress.empty()) {
        logLine("Decoder TEXT FROM QR: " + text + " Not Matching!");
        return;
    }
    // Judged here, so that a price the transfer could not pay never reaches the confirmation.
    if (!tokensToWei(giftInfo.giftPoints))
        throw std::invalid_argument("the gift's price \"" + giftInfo.giftPoints + "\" is not an amount of tokens");
    if (compareDecimals(balance, giftInfo.giftPoints) > 0) {
        setMessage("您確認要用 " + giftInfo.giftPoints + " ZEL兌換\n" + giftInfo.giftName + " ?");
        if (auto* button = confirmBtn.get()) button->setActive(true);
        flag = false;
        camTexture.stop();
        return;
    }
    setMessage("兌換 " + giftInfo.giftName + "\n需要 " + giftInfo.giftPoints + " ZEL\n您只有 " + balance);
}

void RedeemHandler::ConfirmRedeem() { object().start(Pay(giftInfo)); }

Task<> RedeemHandler::Pay(net::GiftInfo gift) {
    GameManager& gm = GameManager::Instance(world());
    const std::string endpoint = gm.actInfo ? gm.actInfo->act_point_server : std::string();
    if (!transfer_.inFlight) setMessage("ZEL 處理中...");
    auto outcome = co_await TransferTransaction(world(), transfer_, endpoint, walletKey(world()), gift.storeAddress,
                                                gift.giftPoints);
    switch (outcome.kind) {
    case TransferOutcome::Kind::Submitted:
        setMessage("兌換成功，您可領取\n" + gift.giftName);
        if (auto* button = confirmBtn.get()) button->setActive(false);
        break;
    case TransferOutcome::Kind::Failed:
        setMessage("兌換失敗，請呼叫技術支援\n" + outcome.error);
        break;
    case TransferOutcome::Kind::Ignored:
        break;
    }
}

void RedeemHandler::Back() { GameManager::Instance(world()).SelectUserInfo(); }

}  // namespace kest::reward
