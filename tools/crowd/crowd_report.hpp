#pragma once
// The figures of a crowd run, summed over the workers: the summary it prints and its JSON report.
#include <nlohmann/json.hpp>

#include "conductor.hpp"
#include "crowd_board.hpp"
#include "crowd_options.hpp"

namespace kest::crowd {

nlohmann::json makeReport(const CrowdOptions& options, int workers, const Board& board, const ConductorFigures& figures);
void printSummary(const nlohmann::json& report);

}  // namespace kest::crowd
