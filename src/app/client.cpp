/*
 * Builds the desktop backends, joins them into one running client and takes them down again. The
 * constructor makes each backend before those that point to it, collects raw pointers in a service
 * table, creates the world from that table and registers the scenes last. The client keeps
 * ownership of everything, so the world and the backends only borrow from each other, and both
 * construction order and member order matter. While running, `beforeFrame` passes the window's
 * state to the web view and the camera plugin.
 */
#include "app/client.hpp"

#include "backends/ar/ar_loader.hpp"
#include "backends/ar/loaded_ar.hpp"
#include "backends/camera/picture_camera.hpp"
#include "backends/camera/thread_frame_worker.hpp"
#include "backends/camera/v4l2_camera.hpp"
#include "backends/camera_plugin/desktop_camera_plugin.hpp"
#include "backends/curl/curl_http.hpp"
#include "backends/desktop_ui/desktop_ui.hpp"
#include "backends/desktop_ui/desktop_web_view.hpp"
#include "backends/eth/eth_client.hpp"
#include "backends/facebook/graph_facebook.hpp"
#include "backends/mosquitto/mosquitto_mqtt.hpp"
#include "backends/picture/background_decoder.hpp"
#include "backends/push/logging_push.hpp"
#include "backends/sqlite/sqlite_outbox.hpp"
#include "backends/sqlite/sqlite_prefs.hpp"
#include "backends/system/desktop_system.hpp"
#include "backends/zxing/zxing_qr.hpp"
#include "platform/facebook.hpp"
#include "platform/push.hpp"
#include "scenes/scenes.hpp"

namespace kest::app {

// Preferences and outbox live in two separate database files under the data directory.
std::unique_ptr<platform::Prefs> openPrefs(const AppSettings& settings) {
    return std::make_unique<backends::SqlitePrefs>(settings.dataDir / "prefs.db");
}

std::unique_ptr<platform::OutboxStore> openOutbox(const AppSettings& settings) {
    return std::make_unique<backends::SqliteOutbox>(settings.dataDir / "outbox.db");
}

namespace {

// The device camera is used only when the settings name no picture and the program did not ask for
// a picture camera. A named picture wins in either case; with just `pictureCamera` set, the source
// stays empty.
std::unique_ptr<platform::Camera> openCamera(const AppSettings& settings, const ClientOptions& client) {
    if (settings.camera.empty() && !client.pictureCamera) return std::make_unique<backends::V4l2Camera>();
    backends::PictureCamera::Options options;
    options.source = settings.camera;
    options.framesPerSecond = settings.cameraFramesPerSecond;
    options.frontFacing = settings.cameraFrontFacing;
    return std::make_unique<backends::PictureCamera>(options);
}

}  // namespace

Client::Client(const AppSettings& settings, ClientOptions options) {
    backends::CurlHttp::Options httpOptions;
    httpOptions.connectTimeout = std::chrono::seconds(settings.connectTimeoutSeconds);
    httpOptions.stallTimeout = std::chrono::seconds(settings.stallTimeoutSeconds);
    httpOptions.maxRecordBytes = settings.maxRecordBytes;
    httpOptions.maxPictureBytes = settings.maxPictureBytes;
    http_ = std::make_unique<backends::CurlHttp>(httpOptions);
    // The wrapper takes ownership of the service and its return value replaces it. This has to
    // happen before the world and the Facebook layer are given `http_`, or they would hold the
    // unwrapped one. It must not return null, as `http_` is dereferenced below. The chain's own
    // HTTP service is not wrapped.
    if (options.wrapHttp) http_ = options.wrapHttp(std::move(http_));
    prefs_ = openPrefs(settings);
    outbox_ = openOutbox(settings);
    mqtt_ = std::make_unique<backends::MosquittoMqtt>();
    system_ = std::make_unique<backends::DesktopSystem>(
        backends::DesktopSystem::Paths{KEST_SHIPPED_DATA_DIR, settings.dataDir / "data"}, settings.client.version);

    // A node that takes longer than this to answer one call is taken as gone; what that leaves
    // open the wallet settles by sending the same signed transaction again.
    ethereumHttp_ = std::make_unique<backends::CurlHttp>(
        backends::CurlHttp::Options{.connectTimeout = std::chrono::seconds(5), .stallTimeout = std::chrono::seconds(20)});
    // Holds a reference to `ethereumHttp_`, so that is created first although it is declared
    // second.
    ethereum_ = std::make_unique<backends::EthClient>(*ethereumHttp_);
    camera_ = openCamera(settings, options);
    qr_ = std::make_unique<backends::ZxingQr>();
    frameWorker_ = std::make_unique<backends::ThreadFrameWorker>();
    desktopUi_ = std::make_unique<backends::DesktopUi>(backends::DesktopUi::Options{.module = settings.desktopUiModule});
    // The web view and the camera plugin below both work through `desktopUi_`, which therefore has
    // to exist by now.
    webView_ = std::make_unique<backends::DesktopWebView>(*desktopUi_);
    pictureDecoder_ = std::make_unique<backends::BackgroundPictureDecoder>();
    arLoader_ = std::make_unique<backends::ArLoader>(backends::ArLoader::Options{.module = settings.arModule});
    imageMatching_ = std::make_unique<backends::LoadedImageMatching>(*arLoader_);
    videoPlayer_ = std::make_unique<backends::LoadedVideoPlayer>(*arLoader_);
    // The plugin borrows the camera and the desktop UI made above. Its photos go into a subfolder
    // of the writable path handed to `DesktopSystem`: a data directory D gives D/data/photos.
    cameraPlugin_ = std::make_unique<backends::DesktopCameraPlugin>(backends::DesktopCameraPlugin::Options{
        .camera = camera_.get(), .photoFolder = settings.dataDir / "data" / "photos", .pickedPhoto = settings.pickPhoto,
        .ui = desktopUi_.get()});

    // The table holds plain pointers without ownership. A new service needs its entry here as well
    // as a member that outlives the world.
    engine::Services services;
    services.camera = camera_.get();
    services.qr = qr_.get();
    services.frameWorker = frameWorker_.get();
    services.http = http_.get();
    services.ethereum = ethereum_.get();
    services.prefs = prefs_.get();
    services.outbox = outbox_.get();
    services.system = system_.get();
    services.mqtt = mqtt_.get();
    services.webView = webView_.get();
    services.pictureDecoder = pictureDecoder_.get();
    services.imageMatching = imageMatching_.get();
    services.videoPlayer = videoPlayer_.get();
    services.nativeBridge = cameraPlugin_.get();
    world_ = std::make_unique<engine::World>(services, settings.client);
    // The Facebook layer hands its token writes to the frame loop, so it comes after the world.
    facebook_ = std::make_unique<backends::GraphFacebook>(
        *http_, backends::GraphFacebook::Options{settings.client.graphUrl, settings.client.facebookAppId,
                                                  settings.facebookClientToken}, *prefs_,
        world_->poster());
    push_ = std::make_unique<backends::LoggingPush>();
    // Facebook and push are made after the world, so the table it was built from had no entries
    // for them; they are filled in here.
    world_->services().facebook = facebook_.get();
    world_->services().push = push_.get();
    // Scenes are registered last, when the world's table has all its services.
    scenes::registerScenes(*world_);
}

void Client::beforeFrame(const Host& host) {
    // A width of 0 means there is no window to draw in. The web view then gets no new host, while
    // the plugin is still told and polled.
    if (host.width > 0) webView_->setHost(host.x11Window, host.width, host.height);
    // Set before `poll`, so that the poll works with this frame's window state.
    cameraPlugin_->setWindowShown(host.width > 0);
    cameraPlugin_->poll();
}

// Defined here because the header only forward-declares some backend classes, and their unique_ptr
// members need the complete types to delete them. After the world, the members go in reverse order
// of declaration: the camera plugin and web view before `desktopUi_`, and `facebook_` before the
// preferences and HTTP service it refers to. Reordering the fields in the header changes this
// sequence.
Client::~Client() {
    // The world goes first: its tasks may still hold requests of the services.
    world_.reset();
}

}  // namespace kest::app
