#pragma once
// The client's settings: flags beat KEST_* environment variables, which beat the config file
// ($XDG_CONFIG_HOME/kest/config.toml), which beats the built-in defaults.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/services.hpp"
#include "engine/virtual_clock.hpp"

namespace kest::app {

struct AppSettings {
    engine::Settings client;
    std::filesystem::path dataDir;
    // The Graph API's client token of the Facebook app; empty lets the app id stand in, which
    // the demo server accepts.
    std::string facebookClientToken;
    int connectTimeoutSeconds = 15;
    int stallTimeoutSeconds = 60;
    // Bounds of one answer after decompression: records and other texts, downloaded pictures.
    std::size_t maxRecordBytes = 8u << 20;
    std::size_t maxPictureBytes = 16u << 20;
    // A picture or folder of pictures that stands in for the camera; empty uses the webcams.
    std::filesystem::path camera;
    int cameraFramesPerSecond = 30;
    bool cameraFrontFacing = false;  // the facing the picture camera reports
    // The photo a gallery pick answers with, asking no one (headless runs); empty asks the user.
    std::filesystem::path pickPhoto;
    // How much larger than designed the window draws every text, from 1 to 2.
    float textScale = 1;
    // The shared object with GTK and WebKit (web view, file chooser); empty: the one next to
    // the executable.
    std::filesystem::path desktopUiModule;
    // The shared object with OpenCV and GStreamer (the AR screens); empty: the one next to the
    // executable.
    std::filesystem::path arModule;
    // The shared object with SDL and the render layer (the window); empty: the one next to the
    // executable.
    std::filesystem::path windowModule;
    // The clock of a headless run: real time, or the virtual clock that skips the waits
    // (engine/virtual_clock.hpp). The window always runs on real time.
    engine::ClockKind clock = engine::ClockKind::Real;
};

// Values given on the command line, by file key ("server", "data_dir", ...).
using SettingValues = std::map<std::string, std::string>;

// Reads `key = "text"` / `key = 123` lines; '#' starts a comment; [sections] are not used.
// Throws std::runtime_error naming the line for anything else.
SettingValues parseConfigText(const std::string& text);

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// `configFile` may be absent. Throws std::runtime_error on a malformed file or value.
AppSettings resolveSettings(const SettingValues& flags, const EnvLookup& env,
                            const std::optional<std::filesystem::path>& configFile);

// The server base address with its final "/".
std::string withFinalSlash(std::string address);

}  // namespace kest::app
