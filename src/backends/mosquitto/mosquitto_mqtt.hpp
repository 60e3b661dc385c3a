#pragma once
// The MQTT client over libmosquitto: MQTT 3.1 ("MQIsdp", level 3), Nagle off (QoS 2
// exchanges otherwise stall about 40 ms each). libmosquitto runs on its external-loop calls from
// an EventLoop: a network thread of its own, or one that many clients share (a crowd of phones
// in one process). libmosquitto's own reconnecting is not used: its pause counts whole seconds
// without jitter, so the owner retries on `lost` with its own backoff. libmosquitto reaches the
// broker through an IntakeGuard on the same loop, which bounds what a broker can make it hold.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "backends/mosquitto/event_loop.hpp"
#include "backends/mosquitto/intake_guard.hpp"
#include "platform/mqtt.hpp"

struct mosquitto;
struct mosquitto_message;

namespace kest::backends {

class MosquittoMqtt : public platform::Mqtt, private EventLoop::Handler, private EventLoop::Ticker {
public:
    struct Options {
        // An attempt the broker has not accepted by then is given up and reported lost.
        std::chrono::milliseconds connectTimeout{10000};
        IntakeLimits limits;
        // The network thread to share; none: the client runs one of its own.
        EventLoop* loop = nullptr;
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
    std::size_t mostHeldBytes() const { return guard_.mostHeld(); }  // kept back behind them

private:
    void ready(std::uint32_t events) override;
    void tick(std::chrono::steady_clock::time_point now) override;
    void sendQueued();  // writes what libmosquitto has queued and watches for room when it must wait
    void fail(const std::string& reason);
    void close();  // stops watching; on the loop's thread
    void release();
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    Options options_;
    std::unique_ptr<EventLoop> ownLoop_;
    EventLoop& loop_;
    IntakeGuard guard_;
    mosquitto* mosq_ = nullptr;
    platform::MqttEvents events_;
    // The rest belongs to the loop's thread while a connection is open.
    int socket_ = -1;
    bool watchingWrite_ = false;
    std::chrono::steady_clock::time_point deadline_{};
    std::string endReason_;  // set when the broker refuses or drops us
    std::atomic<bool> stopping_{false};
    std::atomic<bool> connected_{false};
};

}  // namespace kest::backends
