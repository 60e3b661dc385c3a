#pragma once
// Stands between libmosquitto and the broker, on a loopback socket of its own. libmosquitto 2.0
// allocates whatever packet size a broker announces and, for MQTT 3.1, holds every incoming
// QoS 2 message until its PUBREL without any limit (its receive maximum is MQTT 5 only). The
// guard reads each packet's fixed header before passing it on and ends the connection, with the
// reason, when a packet is larger than allowed or too many QoS 2 messages wait for their PUBREL.
// Both directions pass through small buffers, so a flooding broker is read only as fast as
// libmosquitto takes its packets.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace kest::backends {

struct IntakeLimits {
    std::size_t maxPacketBytes = 256 * 1024;  // fixed header included
    int maxUnreleased = 64;                   // QoS 2 PUBLISHes not yet followed by their PUBREL
};

class IntakeGuard {
public:
    explicit IntakeGuard(IntakeLimits limits) : limits_(limits) {}
    ~IntakeGuard() { stop(); }
    IntakeGuard(const IntakeGuard&) = delete;
    IntakeGuard& operator=(const IntakeGuard&) = delete;

    // Listens on 127.0.0.1 for libmosquitto and starts the thread that connects to the broker at
    // the numeric address `host`, giving up after `timeout`. The port for libmosquitto, or 0
    // with `error` when the guard cannot start.
    int start(const std::string& host, int port, std::chrono::milliseconds timeout, std::string& error);
    // Joins the thread and closes both sockets.
    void stop();
    // Why the guard ended the last connection; empty when it did not.
    std::string reason() const;
    // Across every connection: the most QoS 2 messages waiting at once for their PUBREL, and the
    // largest packet handed to libmosquitto.
    int mostUnreleased() const { return mostUnreleased_; }
    std::size_t largestPassed() const { return largestPassed_; }

private:
    void run(std::string host, int port, std::chrono::milliseconds timeout);
    void relay(int broker, int client);
    void end(const std::string& why);

    IntakeLimits limits_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // written by stop() to end the thread's poll
    std::thread thread_;
    mutable std::mutex reasonMutex_;
    std::string reason_;
    std::atomic<int> mostUnreleased_{0};
    std::atomic<std::size_t> largestPassed_{0};
};

}  // namespace kest::backends
