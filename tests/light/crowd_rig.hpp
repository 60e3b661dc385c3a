#pragma once
// kest-crowd as the tests run it: a run of the tool with its JSON report, and the cluster of
// scripts/cluster in a folder of the build.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace kest::testing {

// Runs kest-crowd with `arguments` (and a report of its own); the report, or null with a test
// failure when the tool failed.
nlohmann::json runCrowd(const std::string& arguments, const std::string& reportName);

class OwnCluster {
public:
    explicit OwnCluster(std::filesystem::path dir) : dir_(std::move(dir)) {}
    ~OwnCluster() { script("stop"); }
    bool start() { return script("start"); }
    bool stopNode(int n) { return script("stop-node", n); }
    bool startNode(int n) { return script("start-node", n); }
    int balancerPort() const { return port("balancer"); }
    int nodePort(int n) const { return port("node-" + std::to_string(n)); }

private:
    bool script(const std::string& action, int node = 0);
    int port(const std::string& name) const;
    std::filesystem::path dir_;
};

}  // namespace kest::testing
