/*
 * One thread accepts connections and serves them one after another. For each it cuts the client's
 * bytes into packets, answers CONNECT and SUBSCRIBE, and from the point the script names sends
 * whatever the flood function produces, until the client leaves or the destructor raises the stop
 * flag. The byte counts of finished connections are shared with the test's thread under the mutex.
 */
#include "hostile_broker.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "support/closed_port.hpp"

namespace kest::testing {
namespace {

// The whole packet's size once its fixed header is in `b`, else 0.
std::size_t packetSize(const std::string& b) {
    // The length comes in 7-bit groups, lowest first, with the top bit set while more follow.
    // After the type byte, 0x80 0x01 gives 0 + (1 << 7) = 128, and the result is 3 + 128 = 131.
    std::size_t length = 0;
    for (std::size_t i = 1; i < b.size() && i < 5; ++i) {
        length |= std::size_t(static_cast<unsigned char>(b[i]) & 0x7F) << (7 * (i - 1));
        if (!(static_cast<unsigned char>(b[i]) & 0x80)) return i + 1 + length;
    }
    return 0;
}

// The reverse of packetSize: 300 is 2 * 128 + 44, so it becomes 0xAC (44 with the top bit) and
// 0x02. The do loop still writes one byte for a length of 0.
std::string remainingLength(std::size_t length) {
    std::string out;
    do {
        char byte = char(length & 0x7F);
        length >>= 7;
        if (length) byte = char(byte | 0x80);
        out.push_back(byte);
    } while (length);
    return out;
}

// The client may have hung up already; without MSG_NOSIGNAL the write would then raise SIGPIPE and
// end the test process.
void sendAll(int fd, const std::string& bytes) { (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

}  // namespace

HostileBroker::HostileBroker(Script script) : script_(std::move(script)) {
    listener_ = loopbackListener(port_);
    thread_ = std::thread(&HostileBroker::serve, this);
}

HostileBroker::~HostileBroker() {
    // The thread polls the listener until it sees the flag, within about 50 ms, so the listener is
    // closed only after the join.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<std::size_t> HostileBroker::floodSent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void HostileBroker::serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1) continue;
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        std::size_t sent = serveOne(fd);
        ::close(fd);
        std::lock_guard lock(mutex_);
        sent_.push_back(sent);
    }
}

std::size_t HostileBroker::serveOne(int fd) {
    std::string in, out;
    bool flooding = false, more = true;
    std::size_t sent = 0;
    Flood flood = script_.flood();
    char chunk[4096];
    while (!stopping_) {
        // POLLOUT is asked for only while there are flood bytes to send; an idle socket is nearly
        // always writable and would turn this loop into a busy one.
        const bool writing = flooding && (more || !out.empty());
        pollfd p{fd, short(POLLIN | (writing ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 50) < 1) continue;
        if (p.revents & POLLIN) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0) break;
            in.append(chunk, std::size_t(n));
            // One read may bring several packets or part of one: whole ones are handled and
            // erased, a partial one waits for the next read.
            for (std::size_t size; (size = packetSize(in)) && in.size() >= size; in.erase(0, size)) {
                const auto type = static_cast<unsigned char>(in[0]) >> 4;
                if (type == 1) {  // CONNECT
                    sendAll(fd, std::string("\x20\x02\x00\x00", 4));
                    flooding = flooding || !script_.floodAfterSubAck;
                } else if (type == 8) {  // SUBSCRIBE: its packet id follows the fixed header
                    std::size_t at = 2;
                    while (static_cast<unsigned char>(in[at - 1]) & 0x80) ++at;
                    // The three bytes are the client's own packet id and a granted QoS of 2, so
                    // the flood's QoS 2 messages fit the subscription.
                    sendAll(fd, std::string("\x90\x03", 2) + in.substr(at, 2) + "\x02");
                    flooding = true;
                }
            }
        } else if (p.revents & (POLLHUP | POLLERR)) {
            break;
        }
        if (p.revents & POLLOUT) {
            // The flood is asked for more only when the last piece is fully sent, so a slow client
            // holds it back instead of growing `out`.
            if (out.empty() && more) more = flood(out);
            ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN) break;
            if (n > 0) {
                out.erase(0, std::size_t(n));
                sent += std::size_t(n);
            }
        }
    }
    return sent;
}

Flood unreleasedQos2() {
    // The counter is shared because copies of a std::function must go on with the same sequence.
    // Ids run from 1 to 65535 and then back to 1, as MQTT does not allow 0.
    auto id = std::make_shared<unsigned>(0);
    return [id](std::string& out) {
        for (int i = 0; i < 100; ++i) {
            *id = *id % 65535 + 1;
            // 0x0c is the length of "light/action", 12. The explicit size keeps the leading NUL in
            // the string.
            std::string body = std::string("\0\x0c", 2) + "light/action";
            body += char(*id >> 8);
            body += char(*id & 0xFF);
            body += "FFFFFFFF<c>1,0,0";
            out += "\x34" + remainingLength(body.size()) + body;
        }
        return true;
    };
}

Flood onePublishOf(std::size_t bytes) {
    auto left = std::make_shared<std::size_t>(bytes);
    auto started = std::make_shared<bool>(false);
    return [=](std::string& out) {
        if (!*started) {
            *started = true;
            const std::string topic("\0\x01t", 3);
            // The header announces the full size before the payload arrives. The size includes the
            // three bytes of the topic field, which is why they come off `left`.
            out = "\x30" + remainingLength(bytes) + topic;
            *left -= topic.size();
        }
        std::size_t n = std::min<std::size_t>(*left, 64 * 1024);
        out.append(n, 'x');
        *left -= n;
        return *left > 0;
    };
}

Flood garbage() {
    return [](std::string& out) {
        out.assign("\x00\x00", 2);  // a packet type MQTT does not have
        return false;
    };
}

}  // namespace kest::testing
