/*
 * Runs the screen from scan to confirmation to payment around a single payment task. Start
 * launches Resume for payments left in the outbox and, if the camera opens, a balance query; OnGUI
 * feeds decoded texts to HandleDecodedText, which offers the confirm button when the balance
 * suffices, and ConfirmRedeem starts Pay. payment_ holds either Resume or Pay: while it runs,
 * decoded texts are ignored and presses only repeat the last status. An accepted gift or a resumed
 * payment clears flag, which stops the scanning.
 */
#include "reward/redeem_handler.hpp"

#include <stdexcept>

#include "engine/log.hpp"
#include "flow/game_manager.hpp"
#include "net/record_reader.hpp"
#include "reward/token_amount.hpp"

namespace kest::reward {

using engine::Task;
using flow::GameManager;

namespace {

constexpr const char* kUndecided = "已送出，等待確認…";
constexpr const char* kNotAGift = "這不是兌換獎品的 QR Code\n請掃描商店的兌換碼";

// A payment's group names its gift: "gift <store address> <gift name> <price>". Neither the
// address nor the price holds a blank, so the name between them may.
std::string giftGroup(const net::GiftInfo& gift) {
    return "gift " + gift.storeAddress + " " + gift.giftName + " " + gift.giftPoints;
}
// Undoes giftGroup by cutting at the first blank after the address and at the last blank. "gift
// 0xAB Red Mug 5" has them at 9 and 17, so the 7 characters from 10 on are "Red Mug". A group of
// another shape comes back whole.
std::string giftNameOf(const std::string& group) {
    const auto first = group.find(' ', 5), last = group.rfind(' ');
    if (!group.starts_with("gift ") || first == std::string::npos || last <= first) return group;
    return group.substr(first + 1, last - first - 1);
}

std::string undecidedText(PaymentWait wait, const std::string& giftName) {
    switch (wait) {
    case PaymentWait::None: return std::string(kUndecided) + "\n" + giftName;
    case PaymentWait::NotMined: return std::string(kUndecided) + "\n付款還在區塊鏈上處理，會自動繼續確認";
    case PaymentWait::NoNetwork: return std::string(kUndecided) + "\n目前連不上網路，恢復後會自動再送出同一筆付款，不會重複扣款";
    case PaymentWait::NoClearAnswer: return std::string(kUndecided) + "\n暫時查不到付款結果，會自動再查詢，不會重複扣款";
    }
    return kUndecided;
}

}  // namespace

void RedeemHandler::Start() {
    // Stands before the camera check, since an undecided payment has to be followed even where no
    // camera opens and the rest of Start is skipped.
    payment_ = object().start(Resume());
    const auto& settings = world().settings();
    camAvailable = camTexture.open(world(), settings.screenWidth, settings.screenHeight);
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
    // The balance is later compared as a decimal, so other text must not get in. On rejection the
    // old value stays; with the initial "0", even a gift priced "0" is turned down by the strict
    // comparison.
    if (!isDecimal(*answer)) {
        logError("redeem: the balance \"" + *answer + "\" is not a decimal number; it stays " + balance);
        co_return;
    }
    balance = *answer;
}

void RedeemHandler::HandleDecodedText(const std::string& text) {
    if (payment_.running()) return;  // one payment at a time: the screen shows the one undecided
    try {
        auto gift = net::readRecord<net::GiftInfo>(text);  // throws for a text that is not JSON
        // Overwritten before the checks, so giftInfo may hold a rejected code. That does not reach
        // a payment, because the confirm button is switched on only after the checks have passed.
        giftInfo = gift.value_or(net::GiftInfo{});
        if (!gift || giftInfo.giftName.empty() || giftInfo.giftPoints.empty() || giftInfo.storeAddress.empty()) {
            logLine("Decoder TEXT FROM QR: " + text + " Not Matching!");
            setMessage(kNotAGift);
            return;
        }
        // Judged here, so that a price the transfer could not pay never reaches the confirmation.
        if (!tokensToWei(giftInfo.giftPoints))
            throw std::invalid_argument("the gift's price \"" + giftInfo.giftPoints + "\" is not an amount of tokens");
    } catch (const std::exception& e) {
        logError(std::string("redeem: ") + e.what() + "; the code is no gift, scanning goes on");
        setMessage(kNotAGift);
        return;
    }
    // Strictly greater: a balance of "10" does not buy a gift priced "10" and ends at the message
    // below.
    if (compareDecimals(balance, giftInfo.giftPoints) > 0) {
        setMessage("您確認要用 " + giftInfo.giftPoints + " ZEL兌換\n" + giftInfo.giftName + " ?");
        if (auto* button = confirmBtn.get()) button->setActive(true);
        // With flag down OnGUI scans no more, so another code cannot replace giftInfo between the
        // question and the press.
        flag = false;
        camTexture.stop();
        return;
    }
    setMessage("兌換 " + giftInfo.giftName + "\n需要 " + giftInfo.giftPoints + " ZEL\n您只有 " + balance);
}

void RedeemHandler::ConfirmRedeem() {
    auto* button = confirmBtn.get();
    if (!button || !button->activeSelf()) {
        logLine("redeem: the confirm control is hidden; the press is ignored");
        return;
    }
    // Starting Pay again here would sign a second transfer for the same gift and could charge
    // twice.
    if (payment_.running()) {
        logLine("redeem: the payment of " + paying_ + " is being tracked; the press joins it");
        setMessage(undecided_);
        return;
    }
    paying_ = giftGroup(giftInfo);
    payment_ = object().start(Pay(giftInfo));
}

PaymentEvents RedeemHandler::events(std::string giftName) {
    // The callback is called after events has returned, so it holds its own copy of giftName. It
    // keeps the text in undecided_ for ConfirmRedeem to show again.
    return {.onUndecided = [this, giftName](PaymentWait wait) {
        undecided_ = undecidedText(wait, giftName);
        setMessage(undecided_);
    }};
}

void RedeemHandler::showOutcome(const PaymentOutcome& outcome, const std::string& giftName) {
    // Only Paid hides the confirm button. The other outcomes leave it as it was, so a visible
    // button can start a new payment once the task has ended.
    switch (outcome.kind) {
    case PaymentOutcome::Kind::Paid:
        setMessage("兌換成功，您可領取\n" + giftName);
        if (auto* button = confirmBtn.get()) button->setActive(false);
        break;
    case PaymentOutcome::Kind::Failed:
        setMessage("兌換失敗，請呼叫技術支援\n" + outcome.error);
        break;
    case PaymentOutcome::Kind::NotRecorded:
        setMessage("這台裝置無法記錄付款，所以沒有付款\n請確認儲存空間後再試一次");
        break;
    case PaymentOutcome::Kind::WrongChain:
        setMessage("區塊鏈設定不符，無法兌換，請呼叫技術支援\n沒有付款");
        break;
    }
}

Task<> RedeemHandler::Resume() {
    const std::vector<ChainPayment> left = co_await pendingPayments(world());
    if (!left.empty()) {
        // Its outcome stays on show: a code in view must not ask for the same gift again.
        flag = false;
        camTexture.stop();
    }
    // The payments are awaited in turn inside one task, so payment_ keeps running, and a new
    // payment stays barred, until the last of them is settled.
    for (const ChainPayment& pending : left) {
        paying_ = pending.group;
        const std::string giftName = giftNameOf(pending.group);
        logLine("redeem: the payment of " + pending.group + " was left undecided; it is tracked again");
        // Begins with a look-up because an earlier run may have sent the bytes already; the node's
        // answer then decides whether they go out again.
        PaymentOutcome outcome = co_await trackPayment(world(), pending, PaymentStep::LookUp, events(giftName));
        showOutcome(outcome, giftName);
    }
}

// Takes the gift by value: the copy lives in the coroutine's frame across the wait, whatever
// happens to giftInfo meanwhile.
Task<> RedeemHandler::Pay(net::GiftInfo gift) {
    GameManager& gm = GameManager::Instance(world());
    // Set before the transfer, so that a press arriving before the first onUndecided call has a
    // current text to show.
    undecided_ = "ZEL 處理中...";
    setMessage(undecided_);
    PaymentOrder order{.rpcUrl = gm.actInfo ? gm.actInfo->act_point_server : std::string(),
                       .toAddress = gift.storeAddress,
                       .amount = gift.giftPoints,
                       .group = giftGroup(gift)};
    PaymentOutcome outcome = co_await TransferTransaction(world(), std::move(order), events(gift.giftName));
    showOutcome(outcome, gift.giftName);
}

void RedeemHandler::Back() { GameManager::Instance(world()).SelectUserInfo(); }

}  // namespace kest::reward
