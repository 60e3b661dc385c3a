#pragma once
// A full disk, stood in for by a child process whose files may not grow past 64 KiB.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kest::testing {

// Runs `check` in such a child and returns what it returned: 0 when all held, another small
// number naming what failed; 1 when it threw; -1 when the child could not run or ended by a
// signal.
inline int onAFullDisk(const std::function<int()>& check) {
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        int outcome = 1;
        try {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit small{64 << 10, 64 << 10};
            ::setrlimit(RLIMIT_FSIZE, &small);
            outcome = check();
        } catch (...) {
        }
        ::_exit(outcome);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace kest::testing
