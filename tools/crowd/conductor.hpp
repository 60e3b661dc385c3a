#pragma once
// The crowd's conductor, in the first process: it waits for the phones to connect, plays a
// numbered colour sequence and addressed texts through one client of its own, counts the status
// answers the brokers pass on, prints a progress line every second and sums up the workers.
#include <string>

#include "crowd_board.hpp"
#include "crowd_options.hpp"

namespace kest::crowd {

struct ConductorFigures {
    double connectSeconds = -1;  // until every phone had connected; -1 when some never did
    long answersHeard = 0;       // during the show and its drain
    double showSeconds = 0;
    double drainSeconds = 0;     // after the show, until the last of it had arrived
    int textsSent = 0;
};

// Runs the run's phases on `board`, whose workers are already running; false when the
// conductor's own client could not reach the first broker.
bool conduct(const CrowdOptions& options, int workers, Board& board, ConductorFigures& figures, std::string& error);

}  // namespace kest::crowd
