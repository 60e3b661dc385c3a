#pragma once
// The phone's MQTT client as the keeper sees it, with the crowd's counters around it: when each
// numbered colour reached the phone's network thread, its connections and drops, the answers it
// published. Everything else passes straight to the libmosquitto backend.
#include <atomic>
#include <cstdint>

#include "backends/mosquitto/mosquitto_mqtt.hpp"
#include "crowd_board.hpp"

namespace kest::crowd {

class CountingMqtt final : public platform::Mqtt {
public:
    CountingMqtt(backends::EventLoop& loop, Board& board, WorkerSlot& slot);

    bool connect(const platform::MqttEndpoint& endpoint, platform::MqttEvents events, std::string& error) override;
    bool subscribe(const std::string& topic, int qos) override { return inner_.subscribe(topic, qos); }
    bool publish(const std::string& topic, const std::string& payload, int qos, bool retain) override;
    void disconnect() override { inner_.disconnect(); }
    bool isConnected() const override { return inner_.isConnected(); }

    // When the phone last lost its broker (steady-clock ns), until it shows a colour again; 0 when not.
    std::atomic<std::int64_t> lostAt{0};
    std::atomic<int> received{0};  // distinct colours received

private:
    void heard(const std::string& payload);

    Board& board_;
    WorkerSlot& slot_;
    int lastColour_ = 0;  // on the network thread
    bool everConnected_ = false;
    bool connectedNow_ = false;
    backends::MosquittoMqtt inner_;
};

}  // namespace kest::crowd
