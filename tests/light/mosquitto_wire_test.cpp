// What the MQTT client puts on the wire and how it reports a broker that is not there, against
// a raw socket in place of the broker.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "light_rig.hpp"
#include "support/closed_port.hpp"

using namespace kest;

namespace {

// A listening loopback socket on a free port.
class RawPeer {
public:
    RawPeer() {
        listener_ = kest::testing::loopbackListener(port_);
    }
    // The connection stays at -1 until firstPacket accepts one, so a test that never got that far
    // closes the listener alone.
    ~RawPeer() {
        if (connection_ >= 0) ::close(connection_);
        ::close(listener_);
    }
    int port() const { return port_; }

    // The first packet the client sends, or empty after two seconds.
    std::string firstPacket() {
        // The wait covers each poll separately: two seconds for the connection, then up to two
        // more for each further piece of the packet.
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1) return {};
        connection_ = ::accept(listener_, nullptr, nullptr);
        std::string bytes;
        for (;;) {
            // TCP may deliver the packet in pieces, so bytes are gathered until the header's
            // length is covered. A size of 0 means that the header itself is still incomplete.
            // Bytes of a following packet are cut off.
            if (auto size = packetSize(bytes); size && bytes.size() >= size) return bytes.substr(0, size);
            pollfd c{connection_, POLLIN, 0};
            char chunk[512];
            if (::poll(&c, 1, 2000) != 1) return {};
            ssize_t n = ::read(connection_, chunk, sizeof chunk);
            if (n <= 0) return {};
            bytes.append(chunk, std::size_t(n));
        }
    }

private:
    // Fixed header, then the remaining length in 7-bit groups.
    static std::size_t packetSize(const std::string& b) {
        // A second byte of 0x30 has no continuation bit, so the length is 48 and the whole packet
        // 2 + 48 = 50 bytes.
        std::size_t length = 0;
        for (std::size_t i = 1; i < b.size() && i < 5; ++i) {
            length |= std::size_t(static_cast<unsigned char>(b[i]) & 0x7F) << (7 * (i - 1));
            if (!(static_cast<unsigned char>(b[i]) & 0x80)) return i + 1 + length;
        }
        return 0;
    }
    int listener_ = -1, connection_ = -1;
    int port_ = 0;
};

TEST(MosquittoWire, ConnectIsMqtt31WithTheIdACleanSessionAndAMinuteOfKeepAlive) {
    RawPeer peer;
    backends::MosquittoMqtt client;
    const std::string id = backends::DesktopSystem({".", "."}, "").newGuid();
    std::string error;
    ASSERT_TRUE(client.connect({"127.0.0.1", peer.port(), id, 60}, {}, error)) << error;
    std::string packet = peer.firstPacket();
    // This also catches the empty string of a timeout before the fixed offsets below are used. The
    // fields before the id take 2 + 8 + 1 + 1 + 2 + 2 bytes, less the two that hold its length:
    // the id starts at 14 only past those.
    ASSERT_GE(packet.size(), 14u);
    std::size_t at = 2;  // remaining length fits one byte here
    EXPECT_EQ(static_cast<unsigned char>(packet[0]), 0x10) << "CONNECT";
    // Strings in this packet carry a two-byte length in front, here 6. The name MQIsdp together
    // with level 3 marks MQTT 3.1; 3.1.1 uses MQTT and level 4.
    EXPECT_EQ(packet.substr(at, 8), std::string("\0\6MQIsdp", 8));
    EXPECT_EQ(packet[at + 8], 3) << "protocol level";
    EXPECT_EQ(packet[at + 9], 0x02) << "clean session only: no user, password or will";
    EXPECT_EQ(packet.substr(at + 10, 2), std::string("\0\x3c", 2)) << "keep-alive 60 s";
    EXPECT_EQ(packet.substr(at + 12, 2), std::string("\0\x24", 2)) << "a 36-character id";
    EXPECT_EQ(packet.substr(at + 14), id);
    client.disconnect();
}

TEST(MosquittoWire, ABrokerThatNeverAnswersIsGivenUpAndReported) {
    RawPeer peer;
    // The short timeout keeps the test quick and well inside the three seconds it waits for the
    // report.
    backends::MosquittoMqtt client({.connectTimeout = std::chrono::milliseconds(300)});
    std::promise<std::string> lost;
    platform::MqttEvents events;
    events.lost = [&](const std::string& reason) { lost.set_value(reason); };
    std::string error;
    ASSERT_TRUE(client.connect({"127.0.0.1", peer.port(), "silent-peer", 60}, std::move(events), error)) << error;
    // Reading the CONNECT shows that the client did reach the peer, so the loss comes from the
    // missing CONNACK and not from a failed TCP connection.
    EXPECT_FALSE(peer.firstPacket().empty());
    // The promise keeps its value, so it does not matter whether the loss was reported before or
    // after this line.
    auto reason = lost.get_future();
    ASSERT_EQ(reason.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_NE(reason.get().find("no answer"), std::string::npos);
    EXPECT_FALSE(client.isConnected());
}

TEST(MosquittoWire, AClosedPortIsReportedWithItsReason) {
    const int port = kest::testing::closedLoopbackPort();
    backends::MosquittoMqtt client;
    std::promise<std::string> lost;
    platform::MqttEvents events;
    events.lost = [&](const std::string& reason) { lost.set_value(reason); };
    std::string error;
    // A refused connection may show up at once as a false return with the error filled in, or
    // later through the lost event. Both are accepted as long as a reason comes with it.
    if (!client.connect({"127.0.0.1", port, "nobody-home", 60}, std::move(events), error)) {
        EXPECT_FALSE(error.empty());
        return;
    }
    auto reason = lost.get_future();
    ASSERT_EQ(reason.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_FALSE(reason.get().empty());
}

}  // namespace
