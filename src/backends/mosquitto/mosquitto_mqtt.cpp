#include "backends/mosquitto/mosquitto_mqtt.hpp"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

namespace kest::backends {
namespace {

std::string describe(int rc) {
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(rc);
}

void initialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

MosquittoMqtt::MosquittoMqtt(Options options) : options_(options), guard_(options.limits) {}

MosquittoMqtt::~MosquittoMqtt() { disconnect(); }

bool MosquittoMqtt::connect(const platform::MqttEndpoint& endpoint, platform::MqttEvents events, std::string& error) {
    disconnect();
    initialiseLibrary();
    mosq_ = mosquitto_new(endpoint.clientId.c_str(), /*clean_session=*/true, this);
    if (!mosq_) {
        error = std::string("cannot make an MQTT client: ") + std::strerror(errno);
        return false;
    }
    // Our own thread calls the loop; publishing comes from other threads as well.
    mosquitto_threaded_set(mosq_, true);
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(mosq_, &MosquittoMqtt::onConnect);
    mosquitto_disconnect_callback_set(mosq_, &MosquittoMqtt::onDisconnect);
    mosquitto_message_callback_set(mosq_, &MosquittoMqtt::onMessage);
    events_ = std::move(events);
    stopping_ = false;
    connected_ = false;
    endReason_.clear();
    const int guardPort = guard_.start(endpoint.host, endpoint.port, options_.connectTimeout, error);
    if (guardPort == 0) {
        release();
        return false;
    }
    int rc = mosquitto_connect_async(mosq_, "127.0.0.1", guardPort, endpoint.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        error = describe(rc);
        release();
        return false;
    }
    thread_ = std::thread(&MosquittoMqtt::run, this);
    return true;
}

void MosquittoMqtt::run() {
    auto deadline = std::chrono::steady_clock::now() + options_.connectTimeout;
    std::string reason;
    while (!stopping_) {
        int rc = mosquitto_loop(mosq_, 100, 1);
        if (stopping_) break;
        {
            std::lock_guard lock(endMutex_);
            reason = endReason_;
        }
        if (!reason.empty()) break;
        if (rc != MOSQ_ERR_SUCCESS) {
            reason = describe(rc);
            break;
        }
        if (!connected_ && std::chrono::steady_clock::now() > deadline) {
            reason = "no answer from the broker within " + std::to_string(options_.connectTimeout.count()) + " ms";
            break;
        }
    }
    connected_ = false;
    // The guard's reason is the cause; libmosquitto only saw its socket close.
    if (std::string why = guard_.reason(); !why.empty()) reason = why;
    if (stopping_) {
        // Let the DISCONNECT that disconnect() queued go out before the socket closes.
        for (int i = 0; i < 10 && mosquitto_loop(mosq_, 20, 1) == MOSQ_ERR_SUCCESS; ++i) {
        }
        return;
    }
    if (events_.lost) events_.lost(reason);
}

void MosquittoMqtt::onConnect(mosquitto*, void* self, int rc) {
    auto& me = *static_cast<MosquittoMqtt*>(self);
    if (rc != 0) {
        std::lock_guard lock(me.endMutex_);
        me.endReason_ = std::string("the broker refused the connection: ") + mosquitto_connack_string(rc);
        return;
    }
    me.connected_ = true;
    if (me.events_.connected) me.events_.connected();
}

void MosquittoMqtt::onDisconnect(mosquitto*, void* self, int rc) {
    auto& me = *static_cast<MosquittoMqtt*>(self);
    bool wasConnected = me.connected_.exchange(false);
    if (me.stopping_) return;
    std::lock_guard lock(me.endMutex_);
    if (me.endReason_.empty())
        me.endReason_ = (wasConnected ? "the connection dropped: " : "could not connect: ") + describe(rc);
}

void MosquittoMqtt::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& me = *static_cast<MosquittoMqtt*>(self);
    if (!me.events_.message || !message->topic) return;
    std::string payload(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
    me.events_.message(message->topic, payload);
}

bool MosquittoMqtt::subscribe(const std::string& topic, int qos) {
    return mosq_ && connected_ && mosquitto_subscribe(mosq_, nullptr, topic.c_str(), qos) == MOSQ_ERR_SUCCESS;
}

bool MosquittoMqtt::publish(const std::string& topic, const std::string& payload, int qos, bool retain) {
    return mosq_ && connected_ &&
           mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos,
                             retain) == MOSQ_ERR_SUCCESS;
}

void MosquittoMqtt::disconnect() {
    if (!mosq_) return;
    stopping_ = true;
    mosquitto_disconnect(mosq_);  // queues DISCONNECT and wakes the loop
    if (thread_.joinable()) thread_.join();
    release();
}

void MosquittoMqtt::release() {
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
    guard_.stop();
    connected_ = false;
    events_ = {};
}

}  // namespace kest::backends
