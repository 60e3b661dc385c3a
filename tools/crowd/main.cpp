// kest-crowd: a stadium of phones, each the client's own light keeper on the libmosquitto
// backend without a window, measured against a broker or a cluster behind one address.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "conductor.hpp"
#include "crowd_board.hpp"
#include "crowd_options.hpp"
#include "crowd_report.hpp"
#include "crowd_worker.hpp"
#include "engine/log.hpp"

using namespace kest::crowd;

namespace {

// A phone holds five descriptors: libmosquitto's socket and its wake-up pair, and the intake
// guard's two ends.
constexpr long kFilesPerPhone = 5;
constexpr long kFilesSpare = 256;

// Raises the soft limit on open files to the hard one; the phones one process can hold.
long phonesPerProcess() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return std::max<long>(1, (long(limit.rlim_cur) - kFilesSpare) / kFilesPerPhone);
}

}  // namespace

int main(int argc, char** argv) {
    CrowdOptions options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kest-crowd: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    const long perProcess = phonesPerProcess();
    int workers = options.workers ? options.workers : int((options.phones + perProcess - 1) / perProcess);
    if (workers > kMaxWorkers || long(options.phones) > perProcess * workers) {
        std::fprintf(stderr, "kest-crowd: %d phones need more than %d workers of %ld phones (the open-file limit)\n",
                     options.phones, workers, perProcess);
        return 2;
    }
    Board* board = mapBoard();
    if (!board) {
        std::perror("kest-crowd: cannot map the shared board");
        return 1;
    }
    kest::setLogSink([](std::string_view, bool) {});  // thousands of keepers' lines would be the load
    // The workers are forked before any thread exists.
    std::vector<pid_t> children;
    for (int w = 0, first = 0; w < workers; ++w) {
        const int count = options.phones / workers + (w < options.phones % workers ? 1 : 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            runWorker(options, w, first, count, *board);
            ::_exit(0);
        }
        if (pid < 0) {
            std::perror("kest-crowd: cannot start a worker");
            board->phase = Phase::Stop;
            break;
        }
        children.push_back(pid);
        first += count;
    }
    std::fprintf(stderr, "crowd: %d phones in %d worker(s), up to %ld each by the open-file limit\n", options.phones,
                 workers, perProcess);
    ConductorFigures figures;
    const bool conducted = int(children.size()) == workers && conduct(options, workers, *board, figures, error);
    bool workersDone = true;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        workersDone = workersDone && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!conducted) {
        std::fprintf(stderr, "kest-crowd: %s\n", error.empty() ? "the workers did not start" : error.c_str());
        return 1;
    }
    if (!workersDone) std::fprintf(stderr, "kest-crowd: a worker ended abnormally; its figures may be short\n");
    nlohmann::json report = makeReport(options, workers, *board, figures);
    printSummary(report);
    if (!options.report.empty()) {
        std::ofstream out(options.report);
        out << report.dump(2) << "\n";
        if (!out) {
            std::fprintf(stderr, "kest-crowd: cannot write the report to %s\n", options.report.c_str());
            return 1;
        }
    }
    return workersDone ? 0 : 1;
}
