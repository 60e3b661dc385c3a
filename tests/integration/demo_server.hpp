#pragma once
// kest-devserver on a free loopback port with a fresh database, for one test. It pays on the
// local chain from a payout account of its own, so that servers of tests running side by side
// never share a nonce.
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "support/local_chain.hpp"

namespace kest::testing {

// A chain address where nothing answers, for a demo server whose payouts must fail.
struct StoppedChain {
    std::string url;
};

// Flags added to the server's command line ("--demo-faults").
struct ServerFlags {
    std::vector<std::string> flags;
};

class DemoServer {
public:
    explicit DemoServer(const ScratchDir& dir) : DemoServer(dir, localChainUrl(), Payer::Funded, {}) {}
    DemoServer(const ScratchDir& dir, StoppedChain chain)
        : DemoServer(dir, std::move(chain.url), Payer::Unfunded, {}) {}
    DemoServer(const ScratchDir& dir, ServerFlags extra)
        : DemoServer(dir, localChainUrl(), Payer::Funded, std::move(extra.flags)) {}
    ~DemoServer() {
        process_.terminate();
        process_.wait(10);
    }
    std::string base() const { return "http://127.0.0.1:" + port_ + "/"; }
    const std::string& chain() const { return chain_; }
    bool ready() const { return !port_.empty(); }
    // Its output so far: a line per request it answered ("POST /api/app/v1/survey 200 …").
    std::string log() const { return process_.outputSoFar(); }

private:
    enum class Payer { Funded, Unfunded };

    DemoServer(const ScratchDir& dir, std::string chain, Payer payer, std::vector<std::string> flags)
        : chain_(std::move(chain)), process_(KEST_DEVSERVER_BIN, arguments(dir, chain_, payer, std::move(flags))) {
        for (int i = 0; i < 400 && port_.empty(); ++i) {
            std::ifstream in(dir.path() / "port");
            std::getline(in, port_);
            if (port_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    static std::vector<std::string> arguments(const ScratchDir& dir, const std::string& chain, Payer payer,
                                              std::vector<std::string> flags) {
        std::vector<std::string> all{"--listen", "127.0.0.1:0", "--port-file", (dir.path() / "port").string(), "--db",
                                     (dir.path() / "server.db").string(), "--chain-url", chain, "--payout-key-file",
                                     payoutKey(dir, chain, payer)};
        all.insert(all.end(), flags.begin(), flags.end());
        return all;
    }
    static std::string payoutKey(const ScratchDir& dir, const std::string& chain, Payer payer) {
        std::string key = randomKeyHex();
        auto file = dir.path() / "payout.key";
        std::ofstream(file) << key << "\n";
        if (payer == Payer::Funded) fundOnChain(chain, addressOfKey(key), "0x56bc75e2d63100000");
        return file.string();
    }

    std::string chain_;
    ChildProcess process_;
    std::string port_;
};

}  // namespace kest::testing
