#pragma once
// The MQTT client over libmosquitto: MQTT 3.1 ("MQIsdp", level 3), Nagle off (QoS 2
// exchanges otherwise stall about 40 ms each), one network thread of our own per connection.
// libmosquitto's own reconnecting is not used: its pause counts whole seconds without jitter,
// so the owner retries on `lost` with its own backoff. libmosquitto reaches the broker through
// an IntakeGuard, which bounds what a broker can make it hold.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "backends/mosquitto/intake_guard.hpp"
#include "platform/mqtt.hpp"

struct mosquitto;
struct mosquitto_message;

namespace kest::backends {

class MosquittoMqtt : public platform::Mqtt {
public:
    struct Options {
        // An attempt the broker has not accepted by then is given up and reported lost.
        std::chrono::milliseconds connectTimeout{10000};
        IntakeLimits limits;
    };
    MosquittoMqtt() : MosquittoMqtt(Options{}) {}
    explicit MosquittoMqtt(Options options);
    ~MosquittoMqtt() override;
    MosquittoMqtt(const MosquittoMqtt&) = delete;
    MosquittoMqtt& operator=(const MosquittoMqtt&) = delete;

    bool connect(const platform::MqttEndpoint& endpoint, platform::MqttEvents events, std::string& error) override;
    bool subscribe(const std::string& topic, int qos) override;
    bool publish(const std::string& topic, const std::string& payload, int qos, bool retain) override;
    void disconnect() override;
    bool isConnected() const override { return connected_; }
    // What the broker made libmosquitto hold at most, over every connection so far.
    int mostUnreleased() const { return guard_.mostUnreleased(); }
    std::size_t largestPacket() const { return guard_.largestPassed(); }

private:
    void run();
    void release();
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    Options options_;
    IntakeGuard guard_;
    mosquitto* mosq_ = nullptr;
    platform::MqttEvents events_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> connected_{false};
    // Set on the network thread when the broker refuses or drops us.
    std::mutex endMutex_;
    std::string endReason_;
};

}  // namespace kest::backends
