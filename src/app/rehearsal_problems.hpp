#pragma once
// What a rehearsal makes of what it watched: the log lines and HTTP exchanges that tell of a
// problem, in plain words for organisers (Traditional Chinese), each marked whether it keeps
// the mission from being completed.
#include <optional>
#include <string>

#include "app/rehearsal_report.hpp"
#include "app/rehearsal_watch.hpp"

namespace kest::app {

// Answers slower than this are named, though they still count.
inline constexpr double kSlowAnswerSeconds = 2.0;

std::optional<Problem> problemOfLine(const WatchedLine& line);
std::optional<Problem> problemOfExchange(const Exchange& exchange);

// An address as a report shows it: without its query, which may carry a token.
std::string shownAddress(const std::string& url);

}  // namespace kest::app
