#pragma once
// The MQTT broker that scripts/services started for the tests. Needs KEST_SOURCE_DIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace kest::testing {

// Its port: $KEST_TEST_MQTT_PORT, else the port file it wrote under build/services. 0, with a
// test failure, when there is none.
inline int servicesBrokerPort() {
    if (const char* env = std::getenv("KEST_TEST_MQTT_PORT"); env && *env) return std::atoi(env);
    int port = 0;
    std::ifstream(KEST_SOURCE_DIR "/build/services/mosquitto.port") >> port;
    if (port == 0) ADD_FAILURE() << "no MQTT broker for the tests: run scripts/services start";
    return port;
}

}  // namespace kest::testing
