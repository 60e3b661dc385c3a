#pragma once
// MQTT 3.1 client over TCP. Messages arrive on the client's own receive thread.
#include <functional>
#include <string>

namespace kest::platform {

class Mqtt {
public:
    virtual ~Mqtt() = default;
    using MessageHandler = std::function<void(const std::string& topic, const std::string& payload)>;
    virtual bool connect(const std::string& host, int port, const std::string& clientId, MessageHandler onMessage) = 0;
    virtual bool subscribe(const std::string& topic, int qos) = 0;
    virtual bool publish(const std::string& topic, const std::string& payload, int qos, bool retain) = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
};

}  // namespace kest::platform
