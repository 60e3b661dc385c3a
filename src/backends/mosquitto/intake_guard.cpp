#include "backends/mosquitto/intake_guard.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

namespace kest::backends {
namespace {

constexpr std::size_t kBuffer = 64 * 1024;  // bytes waiting in either direction

// Follows the broker's byte stream packet by packet and passes on only packets within the limits.
class PacketGate {
public:
    explicit PacketGate(IntakeLimits limits) : limits_(limits) {}

    // Appends what may pass to `out`; false, with `why`, once a packet breaks a limit. Nothing of
    // that packet passes.
    bool take(const char* data, std::size_t size, std::string& out, std::string& why) {
        for (std::size_t at = 0; at < size;) {
            if (bodyLeft_ > 0) {
                std::size_t n = std::min(bodyLeft_, size - at);
                out.append(data + at, n);
                bodyLeft_ -= n;
                at += n;
                continue;
            }
            header_.push_back(data[at++]);
            if (header_.size() < 2 || (header_.back() & 0x80)) {
                if (header_.size() == 5) return refuse("a packet header longer than MQTT allows", why);
                continue;
            }
            std::size_t length = 0;
            for (std::size_t i = header_.size() - 1; i >= 1; --i) length = (length << 7) | (header_[i] & 0x7F);
            std::size_t whole = header_.size() + length;
            if (whole > limits_.maxPacketBytes)
                return refuse("a packet of " + std::to_string(whole) + " bytes, over the limit of " +
                                  std::to_string(limits_.maxPacketBytes),
                              why);
            if (!count(static_cast<unsigned char>(header_[0]), why)) return false;
            largest = std::max(largest, whole);
            out += header_;
            header_.clear();
            bodyLeft_ = length;
        }
        return true;
    }

    int unreleased = 0, mostUnreleased = 0;
    std::size_t largest = 0;

private:
    bool count(unsigned char first, std::string& why) {
        const int type = first >> 4;
        if (type == 3 && ((first >> 1) & 3) == 2) {
            if (unreleased == limits_.maxUnreleased)
                return refuse("more than " + std::to_string(limits_.maxUnreleased) +
                                  " QoS 2 messages waiting for their PUBREL",
                              why);
            mostUnreleased = std::max(mostUnreleased, ++unreleased);
        } else if (type == 6 && unreleased > 0) {
            --unreleased;
        }
        return true;
    }
    static bool refuse(const std::string& what, std::string& why) {
        why = "the broker sent " + what + "; dropping the connection";
        return false;
    }

    IntakeLimits limits_;
    std::string header_;
    std::size_t bodyLeft_ = 0;
};

std::string lastError() { return std::strerror(errno); }

void raiseTo(std::atomic<int>& most, int value) {
    for (int seen = most; value > seen && !most.compare_exchange_weak(seen, value);) {
    }
}
void raiseTo(std::atomic<std::size_t>& most, std::size_t value) {
    for (std::size_t seen = most; value > seen && !most.compare_exchange_weak(seen, value);) {
    }
}

// Waits for `fd` to become ready for `events`, or for the wake pipe; false on the wake or timeout.
bool await(int fd, short events, int wake, int timeoutMs) {
    pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    return ::poll(p, 2, timeoutMs) > 0 && p[0].revents && !p[1].revents;
}

}  // namespace

int IntakeGuard::start(const std::string& host, int port, std::chrono::milliseconds timeout, std::string& error) {
    stop();
    {
        std::lock_guard lock(reasonMutex_);
        reason_.clear();
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        error = "cannot open the loopback socket for the MQTT client: " + lastError();
        stop();
        return 0;
    }
    thread_ = std::thread(&IntakeGuard::run, this, host, port, timeout);
    return ntohs(address.sin_port);
}

void IntakeGuard::stop() {
    if (thread_.joinable()) {
        char byte = 0;
        (void)!::write(wake_[1], &byte, 1);
        thread_.join();
    }
    for (int* fd : {&listener_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

std::string IntakeGuard::reason() const {
    std::lock_guard lock(reasonMutex_);
    return reason_;
}

void IntakeGuard::end(const std::string& why) {
    std::lock_guard lock(reasonMutex_);
    reason_ = why;
}

void IntakeGuard::run(std::string host, int port, std::chrono::milliseconds timeout) {
    // libmosquitto connects at once; its socket is taken first so that a failure reaches it.
    int client = await(listener_, POLLIN, wake_[0], 5000) ? ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    if (client < 0) return;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int broker = -1;
    if (int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
        end("could not connect: " + host + " is not a numeric address (" + ::gai_strerror(rc) + ")");
    } else {
        broker = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (broker < 0 || (::connect(broker, found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS)) {
            end("could not connect: " + lastError());
        } else if (!await(broker, POLLOUT, wake_[0], int(timeout.count()))) {
            end("could not connect: no answer within " + std::to_string(timeout.count()) + " ms");
        } else {
            int failure = 0;
            socklen_t size = sizeof failure;
            ::getsockopt(broker, SOL_SOCKET, SO_ERROR, &failure, &size);
            if (failure) {
                end(std::string("could not connect: ") + std::strerror(failure));
            } else {
                int one = 1;
                ::setsockopt(broker, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                relay(broker, client);
            }
        }
        ::freeaddrinfo(found);
    }
    if (broker >= 0) ::close(broker);
    ::close(client);
}

void IntakeGuard::relay(int broker, int client) {
    ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
    PacketGate gate(limits_);
    std::string toClient, toBroker;
    bool brokerOpen = true, clientOpen = true;
    char chunk[16 * 1024];
    // Until one side is gone and what it said has been passed on.
    while ((brokerOpen || !toClient.empty()) && (clientOpen || !toBroker.empty())) {
        pollfd p[3] = {
            {wake_[0], POLLIN, 0},
            {broker, short((brokerOpen && toClient.size() < kBuffer ? POLLIN : 0) | (toBroker.empty() ? 0 : POLLOUT)), 0},
            {client, short((clientOpen && toBroker.size() < kBuffer ? POLLIN : 0) | (toClient.empty() ? 0 : POLLOUT)), 0},
        };
        if (::poll(p, 3, -1) < 0 && errno != EINTR) return;
        if (p[0].revents) return;
        if (p[1].revents & POLLIN) {
            ssize_t n = ::read(broker, chunk, std::min(sizeof chunk, kBuffer - toClient.size()));
            std::string why;
            const bool passed = n <= 0 || gate.take(chunk, std::size_t(n), toClient, why);
            raiseTo(mostUnreleased_, gate.mostUnreleased);
            raiseTo(largestPassed_, gate.largest);
            if (!passed) {
                end(why);
                return;
            }
            if (n <= 0) brokerOpen = false;
        } else if (brokerOpen && (p[1].revents & (POLLHUP | POLLERR))) {
            return;
        }
        if (p[2].revents & POLLIN) {
            ssize_t n = ::read(client, chunk, std::min(sizeof chunk, kBuffer - toBroker.size()));
            if (n <= 0) clientOpen = false;
            else toBroker.append(chunk, std::size_t(n));
        } else if (clientOpen && (p[2].revents & (POLLHUP | POLLERR))) {
            return;
        }
        for (auto [fd, out, ready] : {std::tuple{broker, &toBroker, p[1].revents & POLLOUT},
                                      std::tuple{client, &toClient, p[2].revents & POLLOUT}}) {
            if (!ready) continue;
            ssize_t n = ::send(fd, out->data(), out->size(), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR) return;
            if (n > 0) out->erase(0, std::size_t(n));
        }
    }
}

}  // namespace kest::backends
