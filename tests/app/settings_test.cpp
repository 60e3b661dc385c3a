/*
 * Checks how text from outside becomes settings, commands and driver steps. A flag, an environment
 * variable and a line of the config file all name the same setting, as --data-dir does for
 * data_dir, and resolveSettings merges the three sources and checks the values. The environment is
 * handed in as a lookup function, so the tests never change the process's own. Malformed flags and
 * driver scripts throw std::invalid_argument, while bad config text and bad values throw
 * std::runtime_error. The prefs command is run against a fake store, with its output caught in
 * string streams.
 */
#include "app/settings.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app/command_line.hpp"
#include "app/driver.hpp"
#include "app/prefs_command.hpp"
#include "support/fake_prefs.hpp"

using namespace kest::app;

namespace {

// The map is captured by value, so the lookup stays valid after the argument is gone. A name that
// is not in the map gives nullopt, which differs from a variable set to an empty text.
EnvLookup envOf(std::map<std::string, std::string> vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional(it->second);
    };
}

// The process id keeps test processes running side by side apart. Within one process the path is
// the same each time, so a second call overwrites the first file; the caller removes it after its
// last read.
std::filesystem::path writeConfig(const std::string& text) {
    auto path = std::filesystem::temp_directory_path() / ("kest-config-" + std::to_string(::getpid()) + ".toml");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(path) << text;
    return path;
}

}  // namespace

TEST(Settings, FlagsBeatEnvironmentBeatsFileBeatsDefaults) {
    auto file = writeConfig("# demo\nserver = \"http://file/\"\nversion = \"2.0\"\nprivacy_url = \"http://file/privacy\"\nstall_timeout = 5\n");
    // The server stands in all three sources, the version in two and the privacy address only in
    // the file, so each level is seen to win once.
    auto s = resolveSettings({{"server", "http://flag"}}, envOf({{"KEST_SERVER", "http://env/"}, {"KEST_VERSION", "3.0"}}), file);
    EXPECT_EQ(s.client.server, "http://flag/");  // the final "/" is added
    EXPECT_EQ(s.client.version, "3.0");
    EXPECT_EQ(s.client.privacyUrl, "http://file/privacy");
    EXPECT_EQ(s.client.facebookAppId, "kest-demo");
    EXPECT_EQ(s.stallTimeoutSeconds, 5);
    EXPECT_EQ(s.connectTimeoutSeconds, 15);
    EXPECT_EQ(s.client.mqttPort, 1883);
    // The file does not name a port, so the environment's value replaces the default 1883.
    EXPECT_EQ(resolveSettings({}, envOf({{"KEST_MQTT_PORT", "18830"}}), file).client.mqttPort, 18830);
    // 8 << 20 is 8388608 bytes, that is 8 MiB; the limit for pictures is twice that.
    EXPECT_EQ(s.maxRecordBytes, 8u << 20);
    EXPECT_EQ(s.maxPictureBytes, 16u << 20);
    EXPECT_EQ(resolveSettings({}, envOf({{"KEST_MAX_PICTURE_BYTES", "1000"}}), std::nullopt).maxPictureBytes, 1000u);
    std::filesystem::remove(file);
}

TEST(Settings, MalformedInputIsRefusedWithItsLine) {
    // The first line lacks its "="; the second has one, but a text value must stand in quotes.
    EXPECT_THROW(parseConfigText("server http://x"), std::runtime_error);
    EXPECT_THROW(parseConfigText("server = http://x"), std::runtime_error);
    EXPECT_THROW(resolveSettings({}, envOf({{"KEST_CONNECT_TIMEOUT", "soon"}}), std::nullopt), std::runtime_error);
    // A port runs from 1 to 65535, so the first two lie just outside the range. The third starts
    // with a good number, which must not be enough.
    for (const char* port : {"0", "65536", "18830x"})
        EXPECT_THROW(resolveSettings({}, envOf({{"KEST_MQTT_PORT", port}}), std::nullopt), std::runtime_error) << port;
    EXPECT_THROW(resolveSettings({}, envOf({{"KEST_MAX_RECORD_BYTES", "0"}}), std::nullopt), std::runtime_error);
    // Escaped quotes are unescaped, and blanks or a comment after the value are dropped. A bare
    // number is kept as text, "3", and turned into a number only when the settings are resolved.
    EXPECT_EQ(parseConfigText("a = \"x \\\"y\\\"\"  \nb = 3 # three\n"), (SettingValues{{"a", "x \"y\""}, {"b", "3"}}));
}

TEST(CommandLine, ReadsFlagsAndPrefsCommands) {
    auto cl = parseCommandLine({"--server", "http://s", "--headless", "--run-for", "3", "--data-dir", "d"});
    EXPECT_TRUE(cl.headless);
    EXPECT_EQ(cl.runFor, 3);
    EXPECT_EQ(cl.settings.at("server"), "http://s");
    EXPECT_EQ(cl.settings.at("data_dir"), "d");
    // The prefs words and the general flags are kept apart: --data-dir and its value do not end up
    // in prefsArgs.
    auto p = parseCommandLine({"prefs", "set", "COOKIE", "laravel_session=x", "--data-dir", "d"});
    EXPECT_EQ(p.mode, CommandLine::Mode::Prefs);
    EXPECT_EQ(p.prefsArgs, (std::vector<std::string>{"set", "COOKIE", "laravel_session=x"}));
    EXPECT_THROW(parseCommandLine({"--run-for", "soon"}), std::invalid_argument);
    EXPECT_THROW(parseCommandLine({"prefs", "get"}), std::invalid_argument);
    EXPECT_THROW(parseCommandLine({"--bogus"}), std::invalid_argument);
    auto big = parseCommandLine({"--window-size", "1080x1920"});
    EXPECT_EQ(std::pair(big.windowWidth, big.windowHeight), std::pair(1080, 1920));
    // Both numbers are needed, joined by an "x" with nothing after them. "50x50" has the right
    // form and is refused for its size.
    for (const char* bad : {"1080", "1080x", "x1920", "1080x1920x", "50x50", "1080*1920"})
        EXPECT_THROW(parseCommandLine({"--window-size", bad}), std::invalid_argument) << bad;
}

// The same stream is passed for output and errors, so the secret would be found in either.
TEST(PrefsCommand, NeverPrintsTheSessionCookie) {
    kest::testing::FakePrefs prefs;
    std::ostringstream out;
    runPrefsCommand(prefs, {"set", "COOKIE", "laravel_session=secret"}, out, out);
    runPrefsCommand(prefs, {"set", "name", "陳小明"}, out, out);
    runPrefsCommand(prefs, {"get", "COOKIE"}, out, out);
    runPrefsCommand(prefs, {"list"}, out, out);
    // Only the printing hides the cookie; the store must hold it whole, or the session would be
    // lost.
    EXPECT_EQ(prefs.values["COOKIE"], "laravel_session=secret");
    EXPECT_EQ(out.str().find("secret"), std::string::npos);
    EXPECT_NE(out.str().find("name=陳小明"), std::string::npos);
    // "laravel_session=" has 16 bytes and "secret" 6, which makes the 22.
    EXPECT_NE(out.str().find("COOKIE=(hidden, 22 bytes)"), std::string::npos);
}

TEST(PrefsCommand, FailedWriteExitsNonZeroWithTheReason) {
    kest::testing::FakePrefs prefs;
    prefs.failWrites = "database or disk is full";
    std::ostringstream out, err;
    EXPECT_EQ(runPrefsCommand(prefs, {"set", "name", "陳小明"}, out, err), 1);
    // The message gives the key and the store's reason, but not the value, and nothing goes to the
    // normal output.
    EXPECT_EQ(err.str(), "kest: cannot store name: database or disk is full\n");
    EXPECT_EQ(out.str(), "");
}

TEST(DriverScript, ReadsStepsAndRefusesWhatItCannotDo) {
    auto steps = parseDriverScript("# sign in\nwait-scene login 5\ntap FbButton\n\ntap-tile 2\nexpect-stage Activity\n");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1].verb, "tap");
    EXPECT_EQ(steps[2].args, (std::vector<std::string>{"2"}));
    EXPECT_EQ(steps[3].line, 6);
    EXPECT_THROW(parseDriverScript("jump 3"), std::invalid_argument);
    EXPECT_THROW(parseDriverScript("tap-tile two"), std::invalid_argument);
    EXPECT_THROW(parseDriverScript("tap"), std::invalid_argument);
    // Arguments are split at blanks, so the expected text arrives in pieces: SumPoint, 您獲得, 2.5
    // and ZEL make four.
    EXPECT_EQ(parseDriverScript("expect-text SumPoint 您獲得 2.5 ZEL")[0].args.size(), 4u);
    EXPECT_THROW(parseDriverScript("expect-text SumPoint"), std::invalid_argument);
}

TEST(Settings, CameraFlagsPictureRateAndFacing) {
    auto cl = parseCommandLine({"--camera", "qr.png", "--camera-fps", "12", "--camera-facing", "front"});
    // The environment names another picture, so this also shows that the flag wins.
    auto s = resolveSettings(cl.settings, envOf({{"KEST_CAMERA", "other.png"}}), std::nullopt);
    EXPECT_EQ(s.camera, "qr.png");
    EXPECT_EQ(s.cameraFramesPerSecond, 12);
    EXPECT_TRUE(s.cameraFrontFacing);
    auto defaults = resolveSettings({}, envOf({{"KEST_CAMERA", "folder"}}), std::nullopt);
    EXPECT_EQ(defaults.camera, "folder");
    EXPECT_EQ(defaults.cameraFramesPerSecond, 30);
    EXPECT_FALSE(defaults.cameraFrontFacing);
    EXPECT_THROW(resolveSettings({{"camera_facing", "side"}}, envOf({}), std::nullopt), std::runtime_error);
    EXPECT_THROW(resolveSettings({{"camera_fps", "0"}}, envOf({}), std::nullopt), std::runtime_error);
    EXPECT_EQ(parseDriverScript("camera tools/demo/qr/a.png\n")[0].args, (std::vector<std::string>{"tools/demo/qr/a.png"}));
}

TEST(Settings, ChainIdIsTheNodesOwnUnlessSetToAWholeNumber) {
    // 0 means that no id was set, which is why a "0" given explicitly is refused below.
    EXPECT_EQ(resolveSettings({}, envOf({}), std::nullopt).client.chainId, 0u);
    auto file = writeConfig("chain_id = 1337\n");
    EXPECT_EQ(resolveSettings({}, envOf({}), file).client.chainId, 1337u);
    EXPECT_EQ(resolveSettings({}, envOf({{"KEST_CHAIN_ID", "11155111"}}), file).client.chainId, 11155111u);
    std::filesystem::remove(file);
    // Only plain decimal digits count: no hex, no sign, no blank at the end. The long number is
    // 2^62 and lies above the accepted range, though it would fit into 64 bits.
    for (const char* id : {"0", "0x1", "-1", "4611686018427387904", "1 "})
        EXPECT_THROW(resolveSettings({}, envOf({{"KEST_CHAIN_ID", id}}), std::nullopt), std::runtime_error) << id;
}

// 1.25, 1.5 and 2 are exact in binary, so the scales can be compared with EXPECT_EQ.
TEST(Settings, TextScaleIsANumberFromOneToTwo) {
    EXPECT_EQ(resolveSettings({}, envOf({}), std::nullopt).textScale, 1.f);
    EXPECT_EQ(resolveSettings(parseCommandLine({"--text-scale", "2.0"}).settings, envOf({{"KEST_TEXT_SCALE", "1.5"}}), std::nullopt).textScale, 2.f);
    auto file = writeConfig("text_scale = \"1.25\"\n");
    EXPECT_EQ(resolveSettings({}, envOf({}), file).textScale, 1.25f);
    EXPECT_EQ(resolveSettings({}, envOf({{"KEST_TEXT_SCALE", "1.5"}}), file).textScale, 1.5f);
    std::filesystem::remove(file);
    // "nan" needs its own case because every ordered comparison with it is false, so a test for
    // "below 1 or above 2" would let it through. An empty variable counts as set and is refused,
    // and does not fall back to the default.
    for (const char* scale : {"0.5", "2.5", "big", "1,5", "nan", ""})
        EXPECT_THROW(resolveSettings({}, envOf({{"KEST_TEXT_SCALE", scale}}), std::nullopt), std::runtime_error) << scale;
}

TEST(Settings, TheClockIsRealUnlessVirtualIsAsked) {
    EXPECT_EQ(resolveSettings({}, envOf({}), std::nullopt).clock, kest::engine::ClockKind::Real);
    EXPECT_EQ(resolveSettings({}, envOf({{"KEST_CLOCK", "virtual"}}), std::nullopt).clock, kest::engine::ClockKind::Virtual);
    auto cl = parseCommandLine({"--headless", "--clock", "real"});
    EXPECT_EQ(resolveSettings(cl.settings, envOf({{"KEST_CLOCK", "virtual"}}), std::nullopt).clock, kest::engine::ClockKind::Real);
    // The names are matched exactly, capitals included, and an empty value does not stand for the
    // default.
    for (const char* bad : {"fast", "Virtual", ""})
        EXPECT_THROW(resolveSettings({{"clock", bad}}, envOf({}), std::nullopt), std::runtime_error) << bad;
}
