/*
 * Both helpers drive outside programs through the shell and read back what these leave in files:
 * the JSON report of a run, and the .port files in the cluster's folder.
 */
#include "crowd_rig.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace kest::testing {

nlohmann::json runCrowd(const std::string& arguments, const std::string& reportName) {
    const std::filesystem::path report = std::filesystem::path(KEST_BUILD_DIR) / (reportName + ".json");
    // A report left by an earlier run must not pass for this one's.
    std::filesystem::remove(report);
    const std::string command = std::string(KEST_CROWD_BIN) + " " + arguments + " --report '" + report.string() + "'";
    if (int rc = std::system(command.c_str()); rc != 0) {
        ADD_FAILURE() << command << " failed with " << rc;
        return nullptr;
    }
    std::ifstream in(report);
    // With exceptions off, a missing or broken report gives a discarded value, which fails the
    // callers' is_object() check instead of throwing.
    return nlohmann::json::parse(in, nullptr, false);
}

bool OwnCluster::script(const std::string& action, int node) {
    std::string command = std::string(KEST_SOURCE_DIR) + "/scripts/cluster " + action + " '" + dir_.string() + "'";
    if (node) command += " " + std::to_string(node);
    return std::system(command.c_str()) == 0;
}

int OwnCluster::port(const std::string& name) const {
    int port = 0;
    std::ifstream(dir_ / (name + ".port")) >> port;
    return port;
}

}  // namespace kest::testing
