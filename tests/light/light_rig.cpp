/*
 * Starts and stops a private broker through scripts/broker, and learns its port from the file in
 * its folder, since the script may have picked a free one.
 */
#include "light_rig.hpp"

#include <cstdlib>
#include <fstream>


namespace kest::testing {

namespace {
int run(const std::string& command) { return std::system(command.c_str()); }
}  // namespace

bool OwnBroker::start(int port) {
    std::string command = std::string(KEST_SOURCE_DIR) + "/scripts/broker start '" + dir_.string() + "'";
    if (port) command += " " + std::to_string(port);
    if (run(command) != 0) return false;
    std::ifstream(dir_ / "mosquitto.port") >> port_;
    return port_ != 0;
}

void OwnBroker::stop() { run(std::string(KEST_SOURCE_DIR) + "/scripts/broker stop '" + dir_.string() + "'"); }

// Pads on the left, so "2F" becomes "0000002F"; a uid may have eight characters at most.
std::string target(const std::string& uid) { return std::string(8 - uid.size(), '0') + uid; }

}  // namespace kest::testing
