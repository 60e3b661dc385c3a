// The kest-devserver program itself: ready line, port file, clean stop on SIGTERM.
#include "running_server.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program; posix_spawn below needs it to hand the child the
// test's own environment.
extern char** environ;

namespace kest::devserver::testing {
namespace {

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Program {
public:
    // The arguments come in by value because argv points into their characters. The program path
    // goes in first, before any pointer is taken, since inserting moves the strings, and the
    // vector must stay untouched until posix_spawn returns.
    explicit Program(std::vector<std::string> arguments, const std::filesystem::path& output) {
        arguments.insert(arguments.begin(), KEST_DEVSERVER_PROGRAM);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output lands in a file, so a test can compare the whole of it after the program
        // has ended.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // posix_spawn returns an error number instead of setting errno, so 0 means started, and
        // only then does pid_ name a child.
        started_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        // A failed assertion can leave the child running, so it is killed here and then waited
        // for, or it would stay a zombie. Once reaped, its pid may belong to another process and
        // must not be signalled.
        if (started_ && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return started_; }
    // The exit status, or -1 when it did not exit by itself within the time given.
    int waitForExit(std::chrono::seconds patience) {
        // Polls every 20 ms with WNOHANG, so a child that hangs costs the test no more than about
        // the given time. Death by a signal also gives -1, which no real exit status can equal.
        for (auto until = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < until;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    int terminate(std::chrono::seconds patience) {
        // A program that did not handle SIGTERM would die of it and be reported as -1, so a 0 from
        // here shows a deliberate exit.
        kill(pid_, SIGTERM);
        return waitForExit(patience);
    }

private:
    pid_t pid_ = -1;
    bool started_ = false;
    bool reaped_ = false;
};

TEST(DevServerProgram, WritesThePortServesAndStopsCleanlyOnSigterm) {
    TempDir dir;
    auto portFile = dir.path() / "port";
    Program program({"--listen", "127.0.0.1:0", "--port-file", portFile.string(), "--db", (dir.path() / "p.db").string()},
                    dir.path() / "stdout");
    ASSERT_TRUE(program.started());
    // The port asked for is 0, so the real one is known only from this file. 500 rounds of 20 ms
    // allow about 10 seconds for it to appear.
    for (int i = 0; i < 500 && !std::filesystem::exists(portFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int port = std::stoi(readFile(portFile));
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    // No cookie is sent, so a 401 is the expected answer and is enough to show that requests are
    // being served.
    auto refused = client.Get("/api/app/v1/getActList");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);

    EXPECT_EQ(program.terminate(std::chrono::seconds(10)), 0);
    EXPECT_EQ(readFile(dir.path() / "stdout"),
              "kest-devserver listening on http://127.0.0.1:" + std::to_string(port) + "/\n");
}

TEST(DevServerProgram, RefusesANonLoopbackAddressWithoutAllowRemote) {
    TempDir dir;
    Program program({"--listen", "0.0.0.0:0", "--db", (dir.path() / "p.db").string()}, dir.path() / "stdout");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(10)), 2);
}

}  // namespace
}  // namespace kest::devserver::testing
