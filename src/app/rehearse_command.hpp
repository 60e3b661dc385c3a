#pragma once
// `kest rehearse`: the client, headless, played through by a scripted attendee
// (rehearsal_player.hpp) against a server; the table on stdout, progress on stderr, the JSON
// and JUnit reports in files.
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/command_line.hpp"
#include "app/rehearsal_player.hpp"
#include "app/settings.hpp"
#include "engine/virtual_clock.hpp"

namespace kest::app {

// A tags file: one member tag a line, for every "api" QR trigger, or "MISSION_ID TAG" for one
// mission's own; '#' starts a comment. Throws std::runtime_error naming a line it cannot read.
void readTags(const std::string& text, RehearsalPlan& plan);

struct RehearsalRunOptions {
    std::function<bool()> stopRequested;  // checked before every frame
    // Given on the virtual clock: kept at the world's time (for the written log's folding).
    std::shared_ptr<engine::VirtualSeconds> virtualSeconds;
    std::ostream& out;  // the table
    std::ostream& err;  // progress lines and the command's own errors
};

// Runs the rehearsal, on `settings.clock`, until it has played everything or it is asked to
// stop; the exit code (0 only when every playable mission passed, 2 for files it cannot read
// or write).
int runRehearsal(const CommandLine& cl, AppSettings settings, const RehearsalRunOptions& run);

}  // namespace kest::app
