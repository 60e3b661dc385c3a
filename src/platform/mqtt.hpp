#pragma once
// MQTT 3.1 client over plain TCP with its own network thread. The client never reconnects by
// itself: after `lost` its owner decides when to call connect again.
#include <functional>
#include <string>

namespace kest::platform {

struct MqttEndpoint {
    std::string host;  // a numeric IPv4 or IPv6 address; names are not looked up
    int port = 1883;
    std::string clientId;
    int keepAliveSeconds = 60;
};

// Every callback runs on the client's network thread. They may call subscribe and publish.
struct MqttEvents {
    std::function<void()> connected;  // the broker accepted the CONNECT
    // A connection attempt failed or an open connection dropped; `reason` says why, for the log.
    // The client drops a broker itself that sends a packet over its size limit or holds back
    // the PUBREL of too many QoS 2 messages.
    std::function<void(const std::string& reason)> lost;
    std::function<void(const std::string& topic, const std::string& payload)> message;
};

class Mqtt {
public:
    virtual ~Mqtt() = default;
    // Starts connecting in the background (clean session, no user, no will) and returns at once.
    // False, with `lost` not called, when the attempt cannot even start; `error` then says why.
    // A connection still open is closed first.
    virtual bool connect(const MqttEndpoint& endpoint, MqttEvents events, std::string& error) = 0;
    // Thread-safe; false when not connected or the packet could not be queued.
    virtual bool subscribe(const std::string& topic, int qos) = 0;
    virtual bool publish(const std::string& topic, const std::string& payload, int qos, bool retain) = 0;
    // Sends DISCONNECT when connected and joins the network thread: no callback runs after it
    // returns. Not to be called from a callback.
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
};

}  // namespace kest::platform
