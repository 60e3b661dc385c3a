#pragma once
// What the client is given from outside: settings and the platform services.
#include <cstdint>
#include <string>

namespace kest::platform {
class Http;
class Prefs;
class System;
class Facebook;
class Push;
class Camera;
class Qr;
class Ethereum;
class Mqtt;
class WebView;
class NativeBridge;
class PictureDecoder;
class ImageMatching;
class VideoPlayer;
class FrameWorker;
class OutboxStore;
}  // namespace kest::platform

namespace kest::engine {

struct Settings {
    std::string server;         // base address of the activity server, ends with "/"
    std::string facebookAppId;
    std::string pushAppId;
    std::string privacyUrl;
    std::string version;        // the client's own version text
    std::string graphUrl;       // base address of the Facebook Graph API
    int mqttPort = 1883;        // port of the light keeper's broker
    // The chain id the wallet's transfers are signed for; 0 takes whatever the node says.
    std::uint64_t chainId = 0;
    // The screen the scenes are laid out for, in pixels (the window's size on the desktop).
    int screenWidth = 540;
    int screenHeight = 960;
};

// Non-owning; the composition root keeps the services alive longer than the world.
struct Services {
    platform::Http* http = nullptr;
    platform::Prefs* prefs = nullptr;
    platform::System* system = nullptr;
    platform::Facebook* facebook = nullptr;
    platform::Push* push = nullptr;
    platform::Camera* camera = nullptr;
    platform::Qr* qr = nullptr;
    platform::Ethereum* ethereum = nullptr;
    platform::Mqtt* mqtt = nullptr;
    platform::WebView* webView = nullptr;
    platform::NativeBridge* nativeBridge = nullptr;
    platform::PictureDecoder* pictureDecoder = nullptr;  // pictures from outside
    platform::OutboxStore* outbox = nullptr;             // the writes, durable
    platform::ImageMatching* imageMatching = nullptr;    // finding a target picture in frames
    platform::VideoPlayer* videoPlayer = nullptr;        // clips with sound
    platform::FrameWorker* frameWorker = nullptr;        // scanning's decodes, AR matching
};

}  // namespace kest::engine
