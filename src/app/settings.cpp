/*
 * Builds one AppSettings out of command-line flags, environment variables, config text and
 * built-in defaults. resolveSettings parses the config file, picks the winning text for each key
 * of kKeys, and only then converts and range-checks it. So a syntax error in the file throws even
 * on a line whose key a flag overrides, while a number out of range in an overridden source goes
 * unnoticed. The converters share no state and throw std::runtime_error naming the setting and the
 * refused text.
 */
#include "app/settings.hpp"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "backends/system/xdg_paths.hpp"

namespace kest::app {
namespace {

// Counting '\r' as blank lets a file with CRLF line ends parse like one with LF, since
// std::getline leaves the '\r' on the line.
std::string trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// A TOML basic string: the text between the quotes with \" \\ \n \t escapes.
std::optional<std::string> unquote(std::string_view v) {
    if (v.size() < 2 || v.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < v.size(); ++i) {
        char c = v[i];
        // The first unescaped quote ends the text, and only blanks may follow it: "a" gives a, but
        // "a" b gives nothing.
        if (c == '"') return trim(v.substr(i + 1)).empty() ? std::optional(out) : std::nullopt;
        if (c == '\\' && i + 1 < v.size()) {
            char e = v[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// `file` is the key in the config file and in the flags map alike; `env` is the environment
// variable.
struct Key {
    const char* file;
    const char* env;
};
// resolveSettings looks up these keys and no others, so an unknown key in the config file is
// parsed and then ignored. A new setting needs a row here, or it stays empty whatever the user
// sets.
constexpr Key kKeys[] = {
    {"server", "KEST_SERVER"},         {"facebook_app_id", "KEST_FACEBOOK_APP_ID"},
    {"push_app_id", "KEST_PUSH_APP_ID"}, {"privacy_url", "KEST_PRIVACY_URL"},
    {"version", "KEST_VERSION"},       {"graph_url", "KEST_GRAPH_URL"},
    {"data_dir", "KEST_DATA_DIR"},     {"connect_timeout", "KEST_CONNECT_TIMEOUT"},
    {"stall_timeout", "KEST_STALL_TIMEOUT"},   {"facebook_client_token", "KEST_FACEBOOK_CLIENT_TOKEN"},
    {"mqtt_port", "KEST_MQTT_PORT"},
    {"max_record_bytes", "KEST_MAX_RECORD_BYTES"}, {"max_picture_bytes", "KEST_MAX_PICTURE_BYTES"},
    {"camera", "KEST_CAMERA"},         {"camera_fps", "KEST_CAMERA_FPS"},
    {"camera_facing", "KEST_CAMERA_FACING"},
    {"pick_photo", "KEST_PICK_PHOTO"},
    {"chain_id", "KEST_CHAIN_ID"},
    {"text_scale", "KEST_TEXT_SCALE"},
    {"desktop_ui_module", "KEST_DESKTOP_UI_MODULE"},
    {"ar_module", "KEST_AR_MODULE"},
    {"window_module", "KEST_WINDOW_MODULE"},
    {"clock", "KEST_CLOCK"},
};

// These texts go through the same converters as the user's, so each must pass its own range check.
// A key without a default resolves to empty; data_dir, for one, then falls back to xdgDataHome().
const SettingValues kDefaults = {
    {"server", "http://127.0.0.1:8080/"},
    {"facebook_app_id", "kest-demo"},
    {"push_app_id", "kest-demo"},
    {"privacy_url", "https://www.facebook.com/privacy/policy/"},
    {"version", "1.0"},
    {"graph_url", "https://graph.facebook.com/"},
    {"connect_timeout", "15"},
    {"stall_timeout", "60"},
    {"mqtt_port", "1883"},
    {"max_record_bytes", "8388608"},
    {"max_picture_bytes", "16777216"},
    {"camera_fps", "30"},
    {"camera_facing", "back"},
    {"text_scale", "1.0"},
    {"clock", "real"},
};

// `key`'s whole number from `low` to `high`; `meaning` names the range for the error.
int wholeNumber(const std::string& key, const std::string& text, int low, int high, const char* meaning) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Comparing `end` refuses trailing characters: for "15s" parsing stops at the s with v = 15
    // and no error code. A number too large for int sets `ec` instead.
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        throw std::runtime_error("setting " + key + " must be " + meaning + ", not \"" + text + "\"");
    return v;
}

int positiveSeconds(const std::string& key, const std::string& text) {
    return wholeNumber(key, text, 1, std::numeric_limits<int>::max(), "a whole number of seconds above 0");
}

// The limit is that of int, not of std::size_t: 2147483647 bytes at most. The low bound of 1 keeps
// the cast from meeting a negative number.
std::size_t positiveBytes(const std::string& key, const std::string& text) {
    return static_cast<std::size_t>(
        wholeNumber(key, text, 1, std::numeric_limits<int>::max(), "a whole number of bytes above 0"));
}

// Empty leaves the chain to the node; else a decimal id from 1 to 2^62 - 1, as signing allows.
std::uint64_t chainId(const std::string& text) {
    if (text.empty()) return 0;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // 0 is what an empty setting returns, so a written "0" is refused rather than read as unset.
    // 4611686018427387903 passes and 4611686018427387904 does not.
    if (ec != std::errc() || end != text.data() + text.size() || v == 0 || v >= (std::uint64_t(1) << 62))
        throw std::runtime_error("setting chain_id must be a whole number from 1 to 2^62 - 1, not \"" + text + "\"");
    return v;
}

float textScale(const std::string& text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The range test is written as a negation so that "nan", which from_chars accepts, is refused
    // too: each comparison with it is false.
    if (ec != std::errc() || end != text.data() + text.size() || !(v >= 1 && v <= 2))
        throw std::runtime_error("setting text_scale must be a number from 1.0 to 2.0, not \"" + text + "\"");
    return float(v);
}

bool frontFacing(const std::string& text) {
    if (text != "front" && text != "back")
        throw std::runtime_error("setting camera_facing must be front or back, not \"" + text + "\"");
    return text == "front";
}

engine::ClockKind clockKind(const std::string& text) {
    if (text != "real" && text != "virtual")
        throw std::runtime_error("setting clock must be real or virtual, not \"" + text + "\"");
    return text == "virtual" ? engine::ClockKind::Virtual : engine::ClockKind::Real;
}

}  // namespace

SettingValues parseConfigText(const std::string& text) {
    SettingValues out;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string l = trim(line);
        if (l.empty() || l[0] == '#') continue;
        auto eq = l.find('=');
        if (eq == std::string::npos) throw std::runtime_error("config line " + std::to_string(number) + ": expected key = value");
        std::string key = trim(std::string_view(l).substr(0, eq));
        std::string raw = trim(std::string_view(l).substr(eq + 1));
        // A trailing comment is cut from unquoted values only, so a quoted text may contain " #".
        // For `mqtt_port = 1883 # local` raw shrinks to 1883. raw.front() is reached only after a
        // match, so raw is not empty there.
        if (auto hash = raw.find(" #"); hash != std::string::npos && raw.front() != '"') raw = trim(raw.substr(0, hash));
        if (auto s = unquote(raw)) {
            out[key] = *s;
        } else if (!raw.empty() && raw.find_first_not_of("0123456789") == std::string::npos) {
            // Only digits pass unquoted, and they stay text until resolveSettings converts them; a
            // fraction such as "1.5" for text_scale has to be quoted. A key given twice keeps its
            // last value.
            out[key] = raw;
        } else {
            throw std::runtime_error("config line " + std::to_string(number) + ": the value of " + key +
                                     " must be a quoted text or a whole number");
        }
    }
    return out;
}

// An empty address stays empty instead of becoming "/", and a second call changes nothing.
std::string withFinalSlash(std::string address) {
    if (!address.empty() && address.back() != '/') address += '/';
    return address;
}

AppSettings resolveSettings(const SettingValues& flags, const EnvLookup& env,
                            const std::optional<std::filesystem::path>& configFile) {
    SettingValues file;
    if (configFile && std::filesystem::exists(*configFile)) {
        std::ifstream in(*configFile);
        std::stringstream text;
        text << in.rdbuf();
        try {
            file = parseConfigText(text.str());
        } catch (const std::exception& e) {
            throw std::runtime_error(configFile->filename().string() + ": " + e.what());
        }
    }
    // The first source that has the key wins, even with an empty text: a flag that sets camera to
    // "" hides the config file's camera and brings back the webcams. The order of these four
    // lookups is the precedence.
    auto value = [&](const Key& k) -> std::string {
        if (auto it = flags.find(k.file); it != flags.end()) return it->second;
        if (auto v = env(k.env)) return *v;
        if (auto it = file.find(k.file); it != file.end()) return it->second;
        if (auto it = kDefaults.find(k.file); it != kDefaults.end()) return it->second;
        return {};
    };
    SettingValues all;
    for (const Key& k : kKeys) all[k.file] = value(k);

    AppSettings s;
    s.client.server = withFinalSlash(all["server"]);
    s.client.facebookAppId = all["facebook_app_id"];
    s.client.pushAppId = all["push_app_id"];
    s.client.privacyUrl = all["privacy_url"];
    s.client.version = all["version"];
    s.client.graphUrl = withFinalSlash(all["graph_url"]);
    s.facebookClientToken = all["facebook_client_token"];
    s.dataDir = all["data_dir"].empty() ? backends::xdgDataHome() : std::filesystem::path(all["data_dir"]);
    s.connectTimeoutSeconds = positiveSeconds("connect_timeout", all["connect_timeout"]);
    s.stallTimeoutSeconds = positiveSeconds("stall_timeout", all["stall_timeout"]);
    s.client.chainId = chainId(all["chain_id"]);
    s.client.mqttPort = wholeNumber("mqtt_port", all["mqtt_port"], 1, 65535, "a port from 1 to 65535");
    s.maxRecordBytes = positiveBytes("max_record_bytes", all["max_record_bytes"]);
    s.maxPictureBytes = positiveBytes("max_picture_bytes", all["max_picture_bytes"]);
    s.camera = all["camera"];
    s.cameraFramesPerSecond = wholeNumber("camera_fps", all["camera_fps"], 1, 1000, "a whole number of frames a second from 1 to 1000");
    s.cameraFrontFacing = frontFacing(all["camera_facing"]);
    s.pickPhoto = all["pick_photo"];
    s.textScale = textScale(all["text_scale"]);
    s.desktopUiModule = all["desktop_ui_module"];
    s.arModule = all["ar_module"];
    s.windowModule = all["window_module"];
    s.clock = clockKind(all["clock"]);
    return s;
}

}  // namespace kest::app
