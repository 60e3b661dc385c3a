#pragma once
// A raw TCP "broker" on 127.0.0.1 that speaks just enough MQTT 3.1 to be taken for one (CONNACK,
// SUBACK) and then floods the client as its script says, connection after connection.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kest::testing {

using Flood = std::function<bool(std::string& out)>;

class HostileBroker {
public:
    struct Script {
        bool floodAfterSubAck = true;  // else the flood follows the CONNACK at once
        // A connection's flood: appends its next bytes to `out` whenever the socket takes more;
        // false when it has no more to send. A new one for every connection.
        std::function<Flood()> flood;
    };
    explicit HostileBroker(Script script);
    ~HostileBroker();
    HostileBroker(const HostileBroker&) = delete;
    HostileBroker& operator=(const HostileBroker&) = delete;

    int port() const { return port_; }
    // Bytes of the flood each finished connection got onto the wire before the client dropped it.
    std::vector<std::size_t> floodSent() const;

private:
    void serve();
    std::size_t serveOne(int fd);  // the flood bytes sent

    Script script_;
    int listener_ = -1, port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::size_t> sent_;
    std::thread thread_;
};

// Floods: endless QoS 2 PUBLISHes never released; one PUBLISH of `bytes`; two bytes of no packet.
Flood unreleasedQos2();
Flood onePublishOf(std::size_t bytes);
Flood garbage();

}  // namespace kest::testing
