#pragma once
// The command line of `kest`.
#include <optional>
#include <string>
#include <vector>

#include "app/settings.hpp"

namespace kest::app {

// `kest rehearse`: what to play and where the reports go.
struct RehearseArgs {
    std::vector<int> activityIds;  // empty: every activity
    std::string tagsFile;          // member tags for "api" QR triggers
    std::string reportFile;        // JSON report
    std::string junitFile;         // JUnit XML
    bool withRewards = false;      // play the result stage for real
};

struct CommandLine {
    enum class Mode { Run, Version, Help, Prefs, Outbox, Rehearse };
    Mode mode = Mode::Run;
    SettingValues settings;   // --server, --data-dir as setting values
    std::optional<std::string> configFile;
    bool headless = false;
    double runFor = -1;       // seconds; below 0 runs until quit
    std::string logFile;
    std::string driveScript;  // a driver script file (see driver.hpp)
    std::string screenshotPath;
    double screenshotAfter = 2;
    int windowWidth = 540, windowHeight = 960;  // --window-size WIDTHxHEIGHT
    std::string renderer = "auto";  // the window's renderer: auto, gl or software
    std::vector<std::string> prefsArgs;  // after "prefs": get KEY | set KEY VALUE | list
    RehearseArgs rehearse;
};

// Throws std::invalid_argument with a message for the user on a bad command line.
CommandLine parseCommandLine(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace kest::app
