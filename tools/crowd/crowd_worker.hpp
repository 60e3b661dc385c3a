#pragma once
// A worker process of the crowd: its share of the phones on a few network threads (shared
// epoll loops) and a few frame threads, each stepping its phones' worlds at 60 Hz.
#include "crowd_board.hpp"
#include "crowd_options.hpp"

namespace kest::crowd {

// Phones [first, first + count) of the crowd, until the board says stop; counts into slot `index`.
void runWorker(const CrowdOptions& options, int index, int first, int count, Board& board);

}  // namespace kest::crowd
