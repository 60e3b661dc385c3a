#pragma once
// The light keeper on the real MQTT client against a broker on 127.0.0.1: the brokers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/light_show.hpp"
#include "support/services_broker.hpp"

namespace kest::testing {

// Runs scripts/broker for a broker of the test's own (in `dir`), on `port` or a free one.
class OwnBroker {
public:
    explicit OwnBroker(std::filesystem::path dir) : dir_(std::move(dir)) {}
    ~OwnBroker() { stop(); }
    bool start(int port = 0);
    void stop();
    int port() const { return port_; }

private:
    std::filesystem::path dir_;
    int port_ = 0;
};

// A uid in the eight characters of an action's target.
std::string target(const std::string& uid);

}  // namespace kest::testing
