#pragma once
// The table game screen "TableGame": pairs two phones at a table. The host shows a QR code of
// a fresh random identifier; the player scans it with the camera, and the decoded text is
// logged. Each new camera frame is decoded once, on the frame worker (trigger/frame_decoder.hpp),
// never on the frame thread. Stands alone: it reads nothing from the navigation controller.
#include <optional>
#include <string>

#include "engine/elements.hpp"
#include "engine/pending_io.hpp"
#include "engine/task.hpp"
#include "platform/camera.hpp"
#include "platform/qr.hpp"
#include "trigger/frame_decoder.hpp"

namespace kest::trigger {

class TableGameManager : public engine::BehaviourOf<TableGameManager> {
public:
    // ---- fields, in the order the scene knows them
    platform::Camera* myCam = nullptr;        // the default camera, once the user allowed it
    platform::Qr* barcodeReader = nullptr;    // writes the host's code
    std::optional<std::string> res;           // the last text read
    bool flag = true;                         // a capture may be started
    int gameRole = 0;                         // 0 = host (new game), 1 = player (join game)
    engine::Ref<engine::Text> gameText;       // the role line
    engine::Ref<engine::Text> qrText;         // a caption, emptied on every role change
    engine::UiRect screenRect;                // where the code or the camera is drawn, in pixels
    engine::PicturePtr myQR;                  // the host's code
    engine::Ref<engine::SceneObject> btnNewGame, btnJoinGame;
    // Where the GUI pass draws `myQR` or the camera picture (the scene's own element).
    engine::Ref<engine::Image> view;

    void Start() override;
    void OnGUI() override;
    void OnDestroy() override;

    void SelectNewGame();
    void SelectJoinGame();
    // A 256 × 256 picture of the QR code of `text`.
    engine::PicturePtr generateQR(const std::string& text);
    // The RGBA pixels (width × height) of the QR code of `textForEncoding`.
    std::vector<std::uint8_t> Encode(const std::string& textForEncoding, int width, int height);

    // ---- frame tasks
    engine::Task<> open_Camera();
    engine::Task<> scan();

private:
    void startFeed();
    int side() const;  // the screen's width in pixels
    bool feedReady_ = false;         // set up on the default camera (not necessarily running)
    engine::IoHold feed_;            // while the camera runs
    engine::PicturePtr cameraPicture_;  // the newest frame of the feed
    bool captureIsNew_ = false;      // cameraPicture_ has not gone to the decoder yet
    FrameDecoder decoder_;
};

}  // namespace kest::trigger
