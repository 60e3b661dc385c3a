// The packet gate between the broker and libmosquitto, fed byte streams of its own: what
// passes, in which order, and when the broker is refused. Every stream is fed whole and one
// byte at a time, which must not change what passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/mosquitto/packet_gate.hpp"

using kest::backends::IntakeLimits;
using kest::backends::PacketGate;

namespace {

// Lays out a four-byte MQTT packet: the type, a remaining length of 2, then the packet id with its
// high byte first, so id 258 gives 1, 2.
std::string withId(char type, int id) { return {type, 2, char(id >> 8), char(id & 0xFF)}; }
// A PUBLISH at QoS 2 on topic t with payload ab. Its remaining length of 7 is 2 for the topic's
// length, 1 for the topic, 2 for the id and 2 for the payload, so the whole packet is 9 bytes. The
// explicit 5 keeps the literal from ending at its zero byte.
std::string qos2(int id) { return std::string("\x34\x07\0\x01t", 5) + char(id >> 8) + char(id & 0xFF) + "ab"; }
std::string pubrel(int id) { return withId('\x62', id); }
const std::string kPingResp("\xd0\x00", 2);

struct Fed {
    std::string out, why;
    bool passed = true;
    int mostUnreleased = 0;
    std::size_t mostHeld = 0;
};

// Stops at the first chunk the gate refuses, so out then holds just what passed before the
// refusal.
Fed feed(const IntakeLimits& limits, const std::string& stream, std::size_t chunk) {
    PacketGate gate(limits);
    Fed fed;
    for (std::size_t at = 0; at < stream.size() && fed.passed; at += chunk)
        fed.passed = gate.take(stream.data() + at, std::min(chunk, stream.size() - at), fed.out, fed.why);
    fed.mostUnreleased = gate.mostUnreleased();
    fed.mostHeld = gate.mostHeld();
    return fed;
}

std::string join(const std::vector<std::string>& packets) {
    std::string all;
    for (const auto& p : packets) all += p;
    return all;
}

struct Case {
    const char* name;
    IntakeLimits limits;
    std::vector<std::string> stream;
    std::vector<std::string> passes;  // in the order libmosquitto reads them
    const char* refusal = nullptr;    // in the reason, when the broker is refused
    int mostUnreleased;
};

TEST(PacketGate, KeepsBackWhatComesPastTheWindowAndLetsOnePassPerPubrel) {
    // With two messages unreleased, 3 and 4 of the second case wait, and the ping waits behind
    // them. A PUBREL passes at once and lets the next message out; the ping follows message 4. In
    // the third case messages 3 to 9 take 63 bytes, and the tenth would make it 72, over the 64
    // allowed.
    const IntakeLimits two{.maxUnreleased = 2, .maxHeldBytes = 64};
    const Case cases[] = {
        {"within the window everything passes as it came", two,
         {qos2(1), qos2(2), pubrel(1), qos2(3), pubrel(2), pubrel(3), kPingResp},
         {qos2(1), qos2(2), pubrel(1), qos2(3), pubrel(2), pubrel(3), kPingResp}, nullptr, 2},
        {"past the window PUBRELs overtake, and what was kept back keeps its order", two,
         {qos2(1), qos2(2), qos2(3), qos2(4), kPingResp, pubrel(1), pubrel(2), pubrel(3), pubrel(4)},
         {qos2(1), qos2(2), pubrel(1), qos2(3), pubrel(2), qos2(4), kPingResp, pubrel(3), pubrel(4)}, nullptr, 2},
        {"a broker that never releases is refused once too much waits", two,
         {qos2(1), qos2(2), qos2(3), qos2(4), qos2(5), qos2(6), qos2(7), qos2(8), qos2(9), qos2(10)},
         {qos2(1), qos2(2)}, "waiting for their PUBREL", 2},
        {"an oversized packet is refused also when it would be kept back", {.maxPacketBytes = 16, .maxUnreleased = 1},
         {qos2(1), "\x34\x20" + std::string(32, 'x')}, {qos2(1)}, "over the limit", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : {join(c.stream).size(), std::size_t(1)}) {
            SCOPED_TRACE(chunk == 1 ? "a byte at a time" : "all at once");
            Fed fed = feed(c.limits, join(c.stream), chunk);
            EXPECT_EQ(fed.out, join(c.passes));
            EXPECT_EQ(fed.passed, c.refusal == nullptr) << fed.why;
            if (c.refusal) {
                EXPECT_NE(fed.why.find(c.refusal), std::string::npos) << fed.why;
            }
            EXPECT_EQ(fed.mostUnreleased, c.mostUnreleased);
            // Checked for refused streams too: the gate may not go over its limit on the way to
            // refusing.
            EXPECT_LE(fed.mostHeld, c.limits.maxHeldBytes);
        }
    }
}

}  // namespace
