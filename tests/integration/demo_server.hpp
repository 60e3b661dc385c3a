#pragma once
// kest-devserver on a free loopback port with a fresh database, for one test. It pays on the
// local chain from a payout account of its own, so that servers of tests running side by side
// never share a nonce.
#include <fstream>
#include <string>
#include <thread>

#include "child_process.hpp"
#include "support/local_chain.hpp"

namespace kest::testing {

// A chain address where nothing answers, for a demo server whose payouts must fail.
struct StoppedChain {
    std::string url;
};

class DemoServer {
public:
    explicit DemoServer(const ScratchDir& dir) : DemoServer(dir, localChainUrl(), Payer::Funded) {}
    DemoServer(const ScratchDir& dir, StoppedChain chain) : DemoServer(dir, std::move(chain.url), Payer::Unfunded) {}
    ~DemoServer() {
        process_.terminate();
        process_.wait(10);
    }
    std::string base() const { return "http://127.0.0.1:" + port_ + "/"; }
    const std::string& chain() const { return chain_; }
    bool ready() const { return !port_.empty(); }

private:
    enum class Payer { Funded, Unfunded };

    DemoServer(const ScratchDir& dir, std::string chain, Payer payer)
        : chain_(std::move(chain)),
          process_(KEST_DEVSERVER_BIN, {"--listen", "127.0.0.1:0", "--port-file", (dir.path() / "port").string(), "--db",
                                        (dir.path() / "server.db").string(), "--chain-url", chain_, "--payout-key-file",
                                        payoutKey(dir, chain_, payer)}) {
        for (int i = 0; i < 400 && port_.empty(); ++i) {
            std::ifstream in(dir.path() / "port");
            std::getline(in, port_);
            if (port_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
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
