/*
 * Takes a photo from the camera or gallery through to a Facebook share and then to the reward
 * stage. Start subscribes to CameraCapture, whose reports arrive in Completetd or ErrorInfo.
 * Completetd hides the photo controls and starts the share, and FeedCallback receives the outcome
 * on the frame loop. Success stores the raw result as the mission's answer and selects the reward;
 * a cancelled or failed share brings the controls back for another try.
 */
#include "keeper/keeper_fb_post_handler.hpp"

#include "engine/frame_callback.hpp"
#include "engine/log.hpp"
#include "engine/world.hpp"
#include "flow/game_manager.hpp"

namespace kest::keeper {

using flow::GameManager;

namespace {

constexpr const char* kShareCancelled = "已取消分享，請重新拍照或選擇相片";
constexpr const char* kShareRefused = "相片分享失敗，請重新拍照或選擇相片再試一次";

}  // namespace

std::string fileUri(const std::string& path) {
    if (!path.starts_with('/')) return path;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, so that bytes from 0x80 up stay positive and c >> 4 remains a valid index into
    // hex.
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri;
}

void KeeperFBPostHandler::Start() {
    auto& gm = GameManager::Instance(world());
    showMessage(gm.msnInfo ? gm.msnInfo->msn_content : std::string());
    showPhotoControls(true);
    if (!CamCap)
        if (auto* found = world().findBehaviour<CameraCapture>()) CamCap = found->object().ref<CameraCapture>();
    CameraCapture* cam = CamCap.get();
    if (!cam) {
        logError("KeeperFBPostHandler: no CameraCapture in the scene; the photo controls do nothing");
        return;
    }
    // The callbacks hold a reference that is checked on use, not `this`, so a report that comes
    // after the handler is gone does nothing.
    auto self = object().ref<KeeperFBPostHandler>();
    auto completed = [self](const std::string& path) {
        if (auto* h = self.get()) h->Completetd(path);
    };
    takeTicket_ = cam->TakePhotoCompleted.add(completed);
    pickTicket_ = cam->PickCompleted.add(completed);
    failTicket_ = cam->Failed.add([self](const std::string& message) {
        if (auto* h = self.get()) h->ErrorInfo(message);
    });
}

// Tickets count from 1, so one that is still 0 because Start found no camera removes nothing.
void KeeperFBPostHandler::OnDestroy() {
    if (CameraCapture* cam = CamCap.get()) {
        cam->TakePhotoCompleted.remove(takeTicket_);
        cam->PickCompleted.remove(pickTicket_);
        cam->Failed.remove(failTicket_);
    }
}

void KeeperFBPostHandler::TakePhoto() {
    if (auto* cam = CamCap.get()) cam->takePhoto();
}

void KeeperFBPostHandler::PickPhoto() {
    if (auto* cam = CamCap.get()) cam->pickPhoto();
}

// The photo controls stay hidden while the share runs, which keeps the user from starting a second
// one; FeedCallback shows them again on failure.
void KeeperFBPostHandler::Completetd(const std::string& path) {
    showMessage("上傳Facebook中，請稍候");
    showPhotoControls(false);
    auto* fb = world().services().facebook;
    if (!fb) {
        // Goes through the same path as a failed share, so the controls hidden above come back.
        FeedCallback({"no Facebook service"});
        return;
    }
    auto& gm = GameManager::Instance(world());
    fb->setShareDialogMode(platform::ShareDialogMode::Web);
    std::string link = fileUri(path);
    std::string picture = fileUri(path);
    platform::FeedShare share{"", link, "photo", "#Tovaro", gm.msnInfo ? gm.msnInfo->msn_name : std::string(),
                              picture, ""};
    // The share may complete on any thread; its result is handled on the frame loop.
    platform::FacebookCallback shared =
        [post = world().poster(), self = object().ref<KeeperFBPostHandler>()](std::optional<platform::FacebookResult> result) {
            // The callback's result is copied into the posted task, and a missing one is turned
            // into an error, so FeedCallback need not handle null.
            post([self, result = result.value_or(platform::FacebookResult{"no result from Facebook"})] {
                if (auto* h = self.get()) h->FeedCallback(result);
            });
        };
    fb->feedShare(share, engine::holdingIo(world(), std::move(shared)));
}

// Changes the text alone; the photo controls keep the state they had.
void KeeperFBPostHandler::ErrorInfo(const std::string& errorInfo) { showMessage("錯誤: " + errorInfo); }

void KeeperFBPostHandler::FeedCallback(const platform::FacebookResult& result) {
    auto& gm = GameManager::Instance(world());
    // An error counts even without the cancelled flag. When both are set, the cancel text is the
    // one shown.
    if (result.cancelled || !result.error.empty()) {
        // The mission's own text stays; the line under it says what became of the share.
        const std::string content = gm.msnInfo ? gm.msnInfo->msn_content : std::string();
        showMessage(content + (content.empty() ? "" : "\n") + (result.cancelled ? kShareCancelled : kShareRefused));
        showPhotoControls(true);
        logLine("ShareLink Error: " + result.error);
        return;
    }
    // A share without a post id is still a success: it does the same as the path below and differs
    // only in its log line.
    if (result.postId.empty()) {
        gm.msnAnswer = result.rawResult;
        gm.SelectReward();
        showMessage("任務完成");
        logLine("ShareLink success! Result:" + result.rawResult);
        return;
    }
    logLine(result.postId);
    gm.msnAnswer = result.rawResult;
    gm.SelectReward();
    showMessage("任務完成");
    logLine("ShareLink success! PostId:" + result.postId);
}

void KeeperFBPostHandler::showMessage(const std::string& text) {
    if (auto* t = msgText.get()) t->text = text;
}

void KeeperFBPostHandler::showPhotoControls(bool shown) {
    for (auto* control : {btnTakePhoto.get(), btnPickPhoto.get()})
        if (control) control->setActive(shown);
}

}  // namespace kest::keeper
