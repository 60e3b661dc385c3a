#pragma once
// The composition root: the real backends, the world and its scenes.
#include <functional>
#include <memory>

#include "app/settings.hpp"
#include "engine/world.hpp"
#include "platform/image_matcher.hpp"
#include "platform/outbox.hpp"
#include "platform/video_player.hpp"

namespace kest::backends {
class ArLoader;
class DesktopCameraPlugin;
class DesktopUi;
class DesktopWebView;
}  // namespace kest::backends

namespace kest::app {

// What a program other than the plain client changes in the composition.
struct ClientOptions {
    // Given the HTTP service, returns the one the client uses (one that watches it, say).
    std::function<std::unique_ptr<platform::Http>(std::unique_ptr<platform::Http>)> wrapHttp;
    // A picture camera that shows nothing until told, when the settings name no camera picture.
    bool pictureCamera = false;
};

class Client {
public:
    explicit Client(const AppSettings& settings, ClientOptions options = {});
    ~Client();
    engine::World& world() { return *world_; }
    platform::System& system() { return *system_; }

    // The window the client draws in, when there is one.
    struct Host {
        unsigned long x11Window = 0;
        int width = 0, height = 0;
    };
    // Once a frame before the world's step: the web view follows the window, the camera
    // plugin takes its still and the file chooser's answer.
    void beforeFrame(const Host& host);

private:
    std::unique_ptr<platform::Http> http_;
    std::unique_ptr<platform::Prefs> prefs_;
    std::unique_ptr<platform::OutboxStore> outbox_;
    std::unique_ptr<platform::System> system_;
    std::unique_ptr<platform::Facebook> facebook_;
    std::unique_ptr<platform::Push> push_;
    std::unique_ptr<platform::Camera> camera_;
    std::unique_ptr<platform::Qr> qr_;
    std::unique_ptr<platform::PictureDecoder> pictureDecoder_;
    // OpenCV and GStreamer, loaded the first time an AR trigger opens; it outlives the two
    // that ask it.
    std::unique_ptr<backends::ArLoader> arLoader_;
    std::unique_ptr<platform::ImageMatching> imageMatching_;
    // After the reader and the matching its jobs use, so that it stops first.
    std::unique_ptr<platform::FrameWorker> frameWorker_;
    std::unique_ptr<platform::VideoPlayer> videoPlayer_;
    // The chain's calls have their own HTTP service with short timeouts; it stops (declared
    // after) before the client that gets its answers.
    std::unique_ptr<platform::Ethereum> ethereum_;
    std::unique_ptr<platform::Http> ethereumHttp_;
    std::unique_ptr<platform::Mqtt> mqtt_;
    // GTK and WebKit, loaded on first use; it outlives the two that send it work.
    std::unique_ptr<backends::DesktopUi> desktopUi_;
    std::unique_ptr<backends::DesktopWebView> webView_;
    std::unique_ptr<backends::DesktopCameraPlugin> cameraPlugin_;
    std::unique_ptr<engine::World> world_;
};

// Open the preference store and the outbox of the data directory.
std::unique_ptr<platform::Prefs> openPrefs(const AppSettings& settings);
std::unique_ptr<platform::OutboxStore> openOutbox(const AppSettings& settings);

}  // namespace kest::app
