#pragma once
// The light keeper on the real MQTT client against a broker on 127.0.0.1: worlds running the
// keeper scene, a show peer that reads status answers and sends actions, and the brokers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backends/mosquitto/mosquitto_mqtt.hpp"
#include "backends/system/desktop_system.hpp"
#include "engine/elements.hpp"
#include "engine/world.hpp"
#include "keeper/mqtt_test.hpp"
#include "support/fake_platform.hpp"

namespace kest::testing {

// The port of the broker that scripts/services started: $KEST_TEST_MQTT_PORT, else the port
// file it wrote under build/services. 0, with a test failure, when there is none.
int servicesBrokerPort();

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

// A world on the keeper scene of a mission whose light is at 127.0.0.1:`port`, topic `topic`.
class LightWorld : public FakePlatform {
public:
    LightWorld(int port, const std::string& topic);
    ~LightWorld();
    // One frame of 1/60 s of world time after as much real time.
    void frame();
    // Frames until `done` holds, at most `seconds` of real time; false when it never did.
    bool runUntil(const std::function<bool()>& done, double seconds);
    void leave();  // to another scene

    keeper::mqttTest* keeper() { return world->findBehaviour<keeper::mqttTest>(); }
    engine::Color light();
    std::string text(const char* child);

    backends::DesktopSystem realSystem{{".", "."}, "1.0"};
    backends::MosquittoMqtt mqtt;
    std::unique_ptr<engine::World> world;
};

// The peer that drives a show: hears status answers, sends action messages.
class ShowPeer {
public:
    ShowPeer(int port, const std::string& topic);
    ~ShowPeer() { client_.disconnect(); }
    bool send(const std::string& payload, int qos = 2);
    // Waits until `uid` has answered `count` times in all (real time, at most `seconds`).
    bool heard(const std::string& uid, int count, double seconds);
    int answers(const std::string& uid);

private:
    backends::MosquittoMqtt client_;
    std::string topic_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, int> answers_;
    bool connected_ = false;
};

// A uid in the eight characters of an action's target.
std::string target(const std::string& uid);

}  // namespace kest::testing
