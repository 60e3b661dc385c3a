#pragma once
// Runs a program of the build as a child process with its own environment additions, its
// output in a file, and a time limit after which it is killed.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kest::testing {

struct ChildResult {
    int exitCode = -1;      // -1 when killed or it could not start
    bool timedOut = false;
    std::string output;     // stdout and stderr together
};

class ChildProcess {
public:
    ChildProcess(std::string program, std::vector<std::string> args, std::map<std::string, std::string> env = {});
    ~ChildProcess();  // kills it if still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    ChildResult wait(double timeoutSeconds);
    void terminate();
    std::string outputSoFar() const;

private:
    int pid_ = -1;
    std::filesystem::path outputFile_;
};

// Runs to the end (or the limit) and returns the result.
ChildResult runChild(std::string program, std::vector<std::string> args, std::map<std::string, std::string> env,
                     double timeoutSeconds);

// A fresh folder under the system's temporary folder, removed with its contents.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kest::testing
