#pragma once
// kest-devserver on a free loopback port with a fresh database, for one test.
#include <fstream>
#include <string>
#include <thread>

#include "child_process.hpp"

namespace kest::testing {

class DemoServer {
public:
    explicit DemoServer(const ScratchDir& dir)
        : process_(KEST_DEVSERVER_BIN, {"--listen", "127.0.0.1:0", "--port-file", (dir.path() / "port").string(), "--db",
                                        (dir.path() / "server.db").string()}) {
        for (int i = 0; i < 400 && port_.empty(); ++i) {
            std::ifstream in(dir.path() / "port");
            std::getline(in, port_);
            if (port_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~DemoServer() {
        process_.terminate();
        process_.wait(10);
    }
    std::string base() const { return "http://127.0.0.1:" + port_ + "/"; }
    bool ready() const { return !port_.empty(); }

private:
    ChildProcess process_;
    std::string port_;
};

}  // namespace kest::testing
