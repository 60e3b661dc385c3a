/*
 * Runs one screen in two roles: role 0 shows a freshly generated QR code, role 1 shows the camera
 * feed and reads codes from it. Start() comes first, as it fetches the QR service that
 * SelectNewGame() encodes with and opens the decoder. In role 1 each OnGUI() pass keeps the newest
 * camera frame and, while flag is up, starts scan(), which passes that frame to the decoder at the
 * end of the frame and collects a text found earlier. Going back to role 0 stops the feed and
 * forgets pending decodes.
 */
#include "trigger/table_game_manager.hpp"

#include <stdexcept>
#include <utility>

#include "engine/awaitables.hpp"
#include "engine/log.hpp"
#include "platform/system.hpp"

namespace kest::trigger {

int TableGameManager::side() const { return world().settings().screenWidth; }

void TableGameManager::Start() {
    btnNewGame = world().find("NewGame") ? world().find("NewGame")->self() : engine::Ref<engine::SceneObject>{};
    btnJoinGame = world().find("JoinGame") ? world().find("JoinGame")->self() : engine::Ref<engine::SceneObject>{};
    barcodeReader = world().services().qr;
    decoder_.open(world());
    object().start(open_Camera());
    screenRect = {0, 0, float(side()), float(side())};
    // Needs barcodeReader from above: without a QR service Encode() throws, and the exception
    // leaves Start() from here.
    SelectNewGame();
}

engine::Task<> TableGameManager::open_Camera() {
    platform::Camera* camera = world().services().camera;
    if (!camera) {
        logLine("No camera detected");
        co_return;
    }
    if (!camera->requestPermission()) {
        logLine("TableGame: camera use was not allowed; the player role shows no picture");
        co_return;
    }
    myCam = camera;
    // From here on myCam is not null; the other methods check this flag before they touch the
    // camera.
    feedReady_ = true;
    // The feed is set up here and started by the player role.
    if (gameRole == 1) startFeed();
}

void TableGameManager::startFeed() {
    // The player role can be chosen before open_Camera() has finished; that call ends here, and
    // open_Camera() starts the feed itself once it is ready.
    if (!feedReady_) return;
    if (!myCam->start("", side(), side())) {
        logLine("TableGame: the camera did not start; the player role shows no picture");
        return;
    }
    feed_ = world().holdIo();  // its frames come in real time
}

void TableGameManager::SelectNewGame() {
    gameRole = 0;
    if (auto* t = gameText.get()) t->text = "您現在是關主\n請邀請玩家加入";
    if (auto* t = qrText.get()) t->text.clear();
    if (auto* b = btnNewGame.get()) b->setActive(false);
    if (auto* b = btnJoinGame.get()) b->setActive(true);
    if (feedReady_) myCam->stop();
    feed_.release();
    // With both cleared, a later return to the player role shows no old frame, and a scan() still
    // waiting for the end of the frame finds nothing new to decode.
    cameraPicture_.reset();
    captureIsNew_ = false;
    decoder_.forget();  // a code the player was reading is no longer looked for
    myQR = generateQR(world().services().system->newGuid());
    logLine("Select New Game");
}

void TableGameManager::SelectJoinGame() {
    gameRole = 1;
    flag = true;
    if (auto* t = gameText.get()) t->text = "您現在是玩家\n請找關主加入遊戲";
    if (auto* t = qrText.get()) t->text.clear();
    if (auto* b = btnJoinGame.get()) b->setActive(false);
    if (auto* b = btnNewGame.get()) b->setActive(true);
    startFeed();
    logLine("Select Join Game");
}

engine::PicturePtr TableGameManager::generateQR(const std::string& text) {
    auto picture = std::make_shared<engine::Picture>();
    picture->width = picture->height = 256;
    picture->rgba = Encode(text, 256, 256);
    return picture;
}

std::vector<std::uint8_t> TableGameManager::Encode(const std::string& textForEncoding, int width, int height) {
    if (!barcodeReader) throw std::runtime_error("TableGame: no QR service to write the code with");
    // The writer makes square codes; the table game only asks for squares.
    if (width != height) throw std::invalid_argument("TableGame: QR codes are square");
    return barcodeReader->encode(textForEncoding, width).rgba;
}

void TableGameManager::OnGUI() {
    engine::Image* image = view.get();
    if (!image) return;
    const auto& s = world().settings();
    // The rectangle becomes fractions of the screen: on 1080 × 1920 the 1080-pixel square gives
    // width 1 and height 0.5625.
    image->rect = {screenRect.x / s.screenWidth, screenRect.y / s.screenHeight, screenRect.w / s.screenWidth,
                   screenRect.h / s.screenHeight};
    if (gameRole == 0) {
        image->picture = myQR;
        image->scaling = engine::Scaling::Nearest;  // a code's modules stay sharp
        image->enabled = bool(myQR);
    } else if (gameRole == 1) {
        // A frame with fewer than four bytes a pixel (1,228,800 for 640 × 480) is passed over, and
        // the picture before it stays up.
        if (feedReady_)
            if (auto frame = myCam->takeFrame(); frame && frame->width > 0 && frame->height > 0 &&
                                                 frame->rgba.size() >= std::size_t(frame->width) * frame->height * 4) {
                // Each frame gets a Picture of its own, as the worker may still be reading the one
                // before.
                auto picture = std::make_shared<engine::Picture>();
                picture->width = frame->width;
                picture->height = frame->height;
                picture->rgba = std::move(frame->rgba);
                cameraPicture_ = std::move(picture);
                captureIsNew_ = true;
            }
        image->picture = cameraPicture_;
        image->scaling = engine::Scaling::Smooth;
        image->enabled = bool(cameraPicture_);
        if (flag) object().start(scan());
    } else {
        image->enabled = false;
    }
}

engine::Task<> TableGameManager::scan() {
    flag = false;
    co_await engine::endOfFrame();
    // The square shows the feed's frame stretched, so its pixels decode as the frame does: a new
    // frame goes to the frame worker as it is, and a text found in an earlier one is taken here.
    if (std::exchange(captureIsNew_, false)) decoder_.decode(cameraPicture_);
    if (std::optional<std::string> text = decoder_.take()) {
        res = std::move(text);
        logLine(*res);
        if (auto* t = qrText.get(); t && gameRole == 1) t->text = "已讀取關主的代碼：\n" + *res;
    }
    flag = true;
}

// The camera belongs to the world's services, so it has to be stopped here; it does not end with
// this object.
void TableGameManager::OnDestroy() {
    if (feedReady_) myCam->stop();
    feed_.release();
    decoder_.forget();
}

}  // namespace kest::trigger
