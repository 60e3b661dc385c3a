#pragma once
// Stands between libmosquitto and the broker, on a loopback socket of its own. libmosquitto 2.0
// allocates whatever packet size a broker announces and, for MQTT 3.1, holds every incoming
// QoS 2 message until its PUBREL without any limit (its receive maximum is MQTT 5 only). The
// guard reads each packet's fixed header before passing it on (through a PacketGate, which keeps
// back what a broker sends past libmosquitto's share of QoS 2 messages) and ends the connection,
// with the reason, when a packet is larger than allowed or a broker never releases its messages.
// Both directions pass through small buffers, so a flooding broker is read only as fast as
// libmosquitto takes its packets. The relay runs on an EventLoop, which many guards share.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "backends/mosquitto/event_loop.hpp"
#include "backends/mosquitto/packet_gate.hpp"

namespace kest::backends {

class IntakeGuard : private EventLoop::Ticker {
public:
    IntakeGuard(IntakeLimits limits, EventLoop& loop);
    ~IntakeGuard();
    IntakeGuard(const IntakeGuard&) = delete;
    IntakeGuard& operator=(const IntakeGuard&) = delete;

    // Listens on 127.0.0.1 for libmosquitto and, once it has connected, connects to the broker
    // at the numeric address `host`, giving up after `timeout`. The port for libmosquitto, or 0
    // with `error` when the guard cannot start.
    int start(const std::string& host, int port, std::chrono::milliseconds timeout, std::string& error);
    // Passes on what libmosquitto has sent last (its DISCONNECT), then closes every socket; no
    // handler of the guard runs after it returns.
    void stop();
    // Why the guard ended the last connection; empty when it did not.
    std::string reason() const;
    // Across every connection: the most QoS 2 messages waiting at once for their PUBREL, the
    // largest packet handed to libmosquitto and the most bytes kept back behind them.
    int mostUnreleased() const { return mostUnreleased_; }
    std::size_t largestPassed() const { return largestPassed_; }
    std::size_t mostHeld() const { return mostHeld_; }

private:
    enum class Side { Listener, Broker, Client };
    struct Socket final : EventLoop::Handler {
        IntakeGuard* guard = nullptr;
        Side side = Side::Listener;
        int fd = -1;
        std::uint32_t interest = 0;
        void ready(std::uint32_t events) override { guard->ready(side, events); }
    };

    void ready(Side side, std::uint32_t events);
    void tick(std::chrono::steady_clock::time_point now) override;
    void accepted();
    void connectBroker();
    void brokerConnected();
    void relay(std::uint32_t brokerEvents, std::uint32_t clientEvents);
    bool pump(Socket& from, Socket& to, std::string& buffer, bool gated);
    bool flush(Socket& to, std::string& buffer);
    void updateInterest();
    void close(Socket& socket);
    void finish();  // closes every socket
    void end(const std::string& why);

    IntakeLimits limits_;
    EventLoop& loop_;
    Socket listener_, broker_, client_;
    std::unique_ptr<PacketGate> gate_;
    std::string toClient_, toBroker_;
    bool brokerOpen_ = false, clientOpen_ = false;
    std::string host_;
    int port_ = 0;
    std::chrono::milliseconds timeout_{0};
    std::chrono::steady_clock::time_point deadline_{};
    bool ticking_ = false;
    mutable std::mutex reasonMutex_;
    std::string reason_;
    std::atomic<int> mostUnreleased_{0};
    std::atomic<std::size_t> largestPassed_{0};
    std::atomic<std::size_t> mostHeld_{0};
};

}  // namespace kest::backends
