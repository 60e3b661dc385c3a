#pragma once
// Follows the broker's byte stream to libmosquitto packet by packet and passes on what keeps
// libmosquitto within its limits. libmosquitto holds every incoming QoS 2 message of MQTT 3.1
// until its PUBREL, without any limit of its own. A broker's in-flight window does not bound
// that: mosquitto 2.0 sends past its window as soon as the client sends anything but
// acknowledgements between them (every status answer of a light does), so a burst arrives
// at once and its PUBRELs only behind it. Past `maxUnreleased`, the gate keeps the broker's
// packets back in arrival order and lets only PUBRELs overtake them; each PUBREL lets one
// message kept back through. A broker that never releases is dropped once what is kept back
// would pass `maxHeldBytes`.
#include <cstddef>
#include <string>

namespace kest::backends {

struct IntakeLimits {
    std::size_t maxPacketBytes = 256 * 1024;  // fixed header included
    int maxUnreleased = 64;                   // QoS 2 PUBLISHes libmosquitto holds before their PUBREL
    std::size_t maxHeldBytes = 4u << 20;      // packets the gate keeps back behind them
};

class PacketGate {
public:
    explicit PacketGate(IntakeLimits limits) : limits_(limits) {}

    // Appends to `out` what libmosquitto may read now, whole packets only where a packet was
    // kept back; false, with `why`, once the broker broke a limit. Nothing of that packet passes.
    bool take(const char* data, std::size_t size, std::string& out, std::string& why);

    int unreleased() const { return unreleased_; }
    int mostUnreleased() const { return mostUnreleased_; }
    std::size_t largestPassed() const { return largestPassed_; }
    std::size_t mostHeld() const { return mostHeld_; }  // bytes kept back at once

private:
    bool admit(unsigned char first, std::size_t whole, std::string& why);
    void pass(unsigned char first, std::size_t whole);  // counts a packet handed to libmosquitto
    void release(std::string& out);  // after a PUBREL: what was kept back and may go now
    std::size_t held() const { return held_.size() - heldFrom_; }

    IntakeLimits limits_;
    std::string header_;      // the fixed header read so far
    std::size_t bodyLeft_ = 0;
    bool toHeld_ = false;     // where the packet being read goes
    bool releasing_ = false;  // the packet being read is a PUBREL
    std::string held_;        // whole packets kept back, from heldFrom_
    std::size_t heldFrom_ = 0;
    int unreleased_ = 0, mostUnreleased_ = 0;
    std::size_t largestPassed_ = 0, mostHeld_ = 0;
};

}  // namespace kest::backends
