#pragma once
// Command-line settings of kest-devserver.
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "graph_photos.hpp"

namespace kest::devserver {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0 picks a free port
    bool allowRemote = false;
    std::filesystem::path dataDir = KEST_DEVSERVER_DEMO_DIR;
    std::filesystem::path dbFile = "kest-devserver.db";
    std::filesystem::path portFile;  // empty: none written
    std::string publicBase;          // empty: "http://host:port"
    std::string appVersion = "1.0";
    int forceUpdate = 0;
    std::string androidLink = "{base}/pages/update.html";
    std::string iosLink = "{base}/pages/update.html";
    std::string fbId = "1000123";
    std::string fbName = "陳小明";
    std::string fbEmail = "ming@example.com";  // empty: the profile has no e-mail
    double deviceConfirmSeconds = 0;           // device logins confirm themselves after this long
    PhotoAnswer photoAnswer = PhotoAnswer::accept;  // how the Graph stand-in answers photo posts
    // The chain that payouts go to and balances come from; "{chain}" in the demo data.
    std::string chainUrl = "http://127.0.0.1:8545/";
    std::string mqttServer = "127.0.0.1";  // the light missions' broker address
    bool demoFaults = false;  // plant one of each fault a rehearsal must find (demo_faults.hpp)
    // The payout account's key (hex). The default is a published development account of the
    // local chain, for demos only.
    std::filesystem::path payoutKeyFile = KEST_DEVSERVER_DEMO_DIR "/payout-dev.key";
    // Where the one-line-per-request log goes; stderr when unset.
    std::function<void(const std::string&)> log;
};

struct CommandLine {
    Options options;
    bool helpRequested = false;
};

// Throws std::invalid_argument with a message for the user on unknown flags,
// missing or malformed values, and a non-loopback address without --allow-remote.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

std::string helpText();

bool isLoopbackHost(std::string_view host);

}  // namespace kest::devserver
