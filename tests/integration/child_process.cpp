/*
 * Starts a program with posix_spawn, collects its output in a temporary file and reaps it in
 * wait() or in the destructor. pid_ carries the state: positive while a child is unreaped,
 * otherwise -1, which keeps terminate() and the destructor from signalling a process number that
 * may already belong to another. A file, unlike a pipe, cannot fill up and block a child while
 * nobody reads.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace kest::testing {

ScratchDir::ScratchDir() {
    // mkdtemp writes over the X's in place, so it needs a modifiable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "kest-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code form reports failure without throwing, as a destructor must not throw.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ChildProcess::ChildProcess(std::string program, std::vector<std::string> args, std::map<std::string, std::string> env) {
    // The process id separates test programs running at once, and the serial number separates
    // children within one of them.
    static int serial = 0;
    outputFile_ = std::filesystem::temp_directory_path() /
                  ("kest-child-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".log");
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Entries given by the caller replace inherited ones of the same name.
    for (auto& [k, v] : env) all[k] = v;
    std::vector<std::string> envText;
    for (auto& [k, v] : all) envText.push_back(k + "=" + v);
    std::vector<char*> envp, argv;
    // Pointers are taken only once envText is complete, since a growing vector would move its
    // strings.
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Has to follow the opening of descriptor 1, so that stderr joins the file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove(outputFile_, ec);
}

std::string ChildProcess::outputSoFar() const {
    std::ifstream in(outputFile_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ChildProcess::terminate() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
}

ChildResult ChildProcess::wait(double timeoutSeconds) {
    ChildResult r;
    if (pid_ <= 0) {
        r.output = "could not start the program";
        return r;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    for (;;) {
        // Returns 0 while the child still runs, so the loop sleeps 20 ms and asks again until the
        // deadline.
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (std::chrono::steady_clock::now() > deadline) {
            r.timedOut = true;
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    // A child ended by a signal has no exit code and keeps the default -1.
    if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.output = outputSoFar();
    return r;
}

ChildResult runChild(std::string program, std::vector<std::string> args, std::map<std::string, std::string> env,
                     double timeoutSeconds) {
    ChildProcess p(std::move(program), std::move(args), std::move(env));
    return p.wait(timeoutSeconds);
}

}  // namespace kest::testing
