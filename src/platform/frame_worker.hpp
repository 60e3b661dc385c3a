#pragma once
// Work on camera frames off the frame thread, one job at a time. A job given while an earlier
// one still waits to start replaces it: a camera faster than the work never builds a backlog of
// stale frames. A job hands its result to the frame loop itself (engine::Poster). So a worker
// serves one user at a time: the scanning screens and the AR trigger never run together.
#include <functional>

namespace kest::platform {

class FrameWorker {
public:
    virtual ~FrameWorker() = default;
    // `job` runs once on the worker's thread, unless a later submit replaces it before it
    // started or the worker is destroyed first. A job must not throw.
    virtual void submit(std::function<void()> job) = 0;
};

}  // namespace kest::platform
