#pragma once
// `kest rehearse`: the client, headless, played through by a scripted attendee
// (rehearsal_player.hpp) against a server; the table on stdout, progress on stderr, the JSON
// and JUnit reports in files.
#include <functional>
#include <ostream>
#include <string>

#include "app/command_line.hpp"
#include "app/rehearsal_player.hpp"
#include "app/settings.hpp"

namespace kest::app {

// A tags file: one member tag a line, for every "api" QR trigger, or "MISSION_ID TAG" for one
// mission's own; '#' starts a comment. Throws std::runtime_error naming a line it cannot read.
void readTags(const std::string& text, RehearsalPlan& plan);

// Runs the rehearsal until it has played everything or `stopRequested` says so; the exit code
// (0 only when every playable mission passed, 2 for files it cannot read or write).
int runRehearsal(const CommandLine& cl, AppSettings settings, const std::function<bool()>& stopRequested,
                 std::ostream& out, std::ostream& err);

}  // namespace kest::app
