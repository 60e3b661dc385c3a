/*
 * Relays bytes between one loopback client and the broker, with the broker's bytes passing through
 * a packet gate. start() opens the listener; accepted(), connectBroker() and brokerConnected()
 * then follow one another as epoll reports progress, and from there relay() drives pump(), flush()
 * and updateInterest(). A connection ends in finish(), with end() storing a reason first when
 * there is one to tell. Sockets, buffers and gate belong to the loop's thread; the reason has a
 * mutex and the maxima are atomic because other threads may read them.
 */
#include "backends/mosquitto/intake_guard.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kest::backends {
namespace {

constexpr std::size_t kBuffer = 64 * 1024;  // bytes waiting in either direction
// Covers only the local connect to the listener; connectBroker() then sets the deadline anew from
// the caller's timeout.
constexpr auto kAcceptWithin = std::chrono::milliseconds(5000);

std::string lastError() { return std::strerror(errno); }

void raiseTo(std::atomic<int>& most, int value) {
    // A failed exchange reloads `seen`, so the loop goes on only while `value` is still larger:
    // with 5 stored, a 3 writes nothing and a 7 replaces it.
    for (int seen = most; value > seen && !most.compare_exchange_weak(seen, value);) {
    }
}
void raiseTo(std::atomic<std::size_t>& most, std::size_t value) {
    for (std::size_t seen = most; value > seen && !most.compare_exchange_weak(seen, value);) {
    }
}

// Reads errno, so it must come straight after the failed call. EINTR counts too: epoll is
// level-triggered here and reports the socket again.
bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

}  // namespace

IntakeGuard::IntakeGuard(IntakeLimits limits, EventLoop& loop) : limits_(limits), loop_(loop) {
    for (auto [socket, side] : {std::pair{&listener_, Side::Listener}, std::pair{&broker_, Side::Broker},
                                std::pair{&client_, Side::Client}}) {
        // epoll carries the address of a Socket; these two fields lead its event back to this
        // guard and the right branch of ready().
        socket->guard = this;
        socket->side = side;
    }
}

IntakeGuard::~IntakeGuard() { stop(); }

int IntakeGuard::start(const std::string& host, int port, std::chrono::milliseconds timeout, std::string& error) {
    // The old connection goes first, as it could still store a reason on the loop's thread until
    // stop() returns; only then is the reason cleared.
    stop();
    {
        std::lock_guard lock(reasonMutex_);
        reason_.clear();
    }
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one; getsockname() writes it back into
    // `address` for the return value.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = "cannot open the loopback socket for the MQTT client: " + lastError();
        if (listener >= 0) ::close(listener);
        return 0;
    }
    // The members belong to the loop's thread. run() waits, so the references stay valid and the
    // listener is watched before the caller learns the port.
    loop_.run([&] {
        host_ = host;
        port_ = port;
        timeout_ = timeout;
        // A new gate for each start, so no packet or QoS 2 state carries over from an earlier
        // connection.
        gate_ = std::make_unique<PacketGate>(limits_);
        listener_.fd = listener;
        listener_.interest = EPOLLIN;
        loop_.watch(listener, EPOLLIN, &listener_);
        // libmosquitto connects at once; its socket is taken first so that a failure reaches it.
        deadline_ = std::chrono::steady_clock::now() + kAcceptWithin;
        loop_.addTicker(this);
        ticking_ = true;
    });
    return ntohs(address.sin_port);
}

void IntakeGuard::stop() {
    loop_.run([this] {
        // Reads what libmosquitto wrote but no event has delivered yet. If pump() fails it has
        // already run finish(), so the buffer is empty, flush() sends nothing and the finish()
        // below finds everything closed.
        if (clientOpen_ && broker_.fd >= 0) {
            pump(client_, broker_, toBroker_, false);
            flush(broker_, toBroker_);
        }
        finish();
    });
}

std::string IntakeGuard::reason() const {
    std::lock_guard lock(reasonMutex_);
    return reason_;
}

// libmosquitto only sees its socket close; the cause is fetched through reason(). Paths that call
// finish() directly leave the reason as it was.
void IntakeGuard::end(const std::string& why) {
    {
        std::lock_guard lock(reasonMutex_);
        reason_ = why;
    }
    finish();
}

void IntakeGuard::close(Socket& socket) {
    if (socket.fd < 0) return;
    loop_.forget(socket.fd);
    ::close(socket.fd);
    // Marks the socket closed: ready() checks it, so an event still left in the current batch is
    // ignored.
    socket.fd = -1;
    socket.interest = 0;
}

// Can run twice in a row: closed sockets are skipped and the ticker is removed only while
// registered.
void IntakeGuard::finish() {
    for (Socket* s : {&listener_, &broker_, &client_}) close(*s);
    if (ticking_) loop_.removeTicker(this);
    ticking_ = false;
    brokerOpen_ = clientOpen_ = false;
    toClient_ = {};
    toBroker_ = {};
    gate_.reset();
}

// The deadline serves two phases. An open listener means libmosquitto has not connected yet; once
// it is closed, the wait is for the broker's TCP connection.
void IntakeGuard::tick(std::chrono::steady_clock::time_point now) {
    if (now < deadline_) return;
    if (listener_.fd >= 0) return finish();  // libmosquitto never came; it reports that itself
    end("could not connect: no answer within " + std::to_string(timeout_.count()) + " ms");
}

void IntakeGuard::ready(Side side, std::uint32_t events) {
    switch (side) {
    case Side::Listener:
        if (listener_.fd >= 0) accepted();
        break;
    case Side::Broker:
        if (broker_.fd < 0) break;
        // The broker's socket is first watched for EPOLLOUT alone, so its first event means that
        // the connect has succeeded or failed.
        if (!brokerOpen_) brokerConnected();
        else relay(events, 0);
        break;
    case Side::Client:
        if (client_.fd >= 0) relay(0, events);
        break;
    }
}

void IntakeGuard::accepted() {
    int client = ::accept4(listener_.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) return;
    // One client per start. The closed listener also tells tick() that libmosquitto has come.
    close(listener_);
    // Small packets both ways: without it the relay's side would hold them for Nagle's algorithm.
    int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    client_.fd = client;
    connectBroker();
}

void IntakeGuard::connectBroker() {
    addrinfo hints{};
    // Numeric only: a name lookup would block the thread that every connection on this loop
    // shares.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int rc = ::getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &found); rc != 0)
        return end("could not connect: " + host_ + " is not a numeric address (" + ::gai_strerror(rc) + ")");
    broker_.fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A non-blocking connect usually reports EINPROGRESS. Immediate success takes the same way,
    // through the first EPOLLOUT.
    const bool started = broker_.fd >= 0 && (::connect(broker_.fd, found->ai_addr, found->ai_addrlen) == 0 || errno == EINPROGRESS);
    ::freeaddrinfo(found);
    if (!started) return end("could not connect: " + lastError());
    deadline_ = std::chrono::steady_clock::now() + timeout_;
    broker_.interest = EPOLLOUT;
    loop_.watch(broker_.fd, EPOLLOUT, &broker_);
}

void IntakeGuard::brokerConnected() {
    // SO_ERROR holds the outcome of the non-blocking connect, 0 when it succeeded.
    int failure = 0;
    socklen_t size = sizeof failure;
    ::getsockopt(broker_.fd, SOL_SOCKET, SO_ERROR, &failure, &size);
    if (failure) return end(std::string("could not connect: ") + std::strerror(failure));
    int one = 1;
    ::setsockopt(broker_.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The deadline covers connecting only; a running relay has none.
    loop_.removeTicker(this);
    ticking_ = false;
    brokerOpen_ = clientOpen_ = true;
    client_.interest = EPOLLIN;
    // Watched only from here on. What libmosquitto sent earlier has waited in the kernel's socket
    // buffer.
    loop_.watch(client_.fd, EPOLLIN, &client_);
    relay(EPOLLIN, EPOLLIN);  // whatever libmosquitto has sent already (its CONNECT)
}

// Moves what `from` has for `to` into `buffer`, through the gate from the broker; false once
// the gate refused (the guard has ended).
bool IntakeGuard::pump(Socket& from, Socket& to, std::string& buffer, bool gated) {
    bool& open = &from == &broker_ ? brokerOpen_ : clientOpen_;
    thread_local char chunk[16 * 1024];
    while (open && buffer.size() < kBuffer) {
        // Never reads past the limit: with 60 KiB waiting, at most 4 KiB is read instead of the 16
        // KiB chunk. At 64 KiB reading stops, and the sender is slowed by TCP.
        ssize_t n = ::read(from.fd, chunk, std::min(sizeof chunk, kBuffer - buffer.size()));
        if (n < 0 && wouldBlock()) break;
        // End of stream and real errors are treated alike: only the flag is cleared, because bytes
        // already buffered may still have to go out.
        if (n <= 0) {
            open = false;
            break;
        }
        if (!gated) {
            buffer.append(chunk, std::size_t(n));
        } else {
            std::string why;
            const bool passed = gate_->take(chunk, std::size_t(n), buffer, why);
            // The maxima are copied before a refusal is handled, since end() destroys the gate.
            raiseTo(mostUnreleased_, gate_->mostUnreleased());
            raiseTo(largestPassed_, gate_->largestPassed());
            raiseTo(mostHeld_, gate_->mostHeld());
            if (!passed) {
                // This closes the sockets and empties both buffers, so callers must return at once
                // on false.
                end(why);
                return false;
            }
        }
        if (!flush(to, buffer)) return false;
    }
    return true;
}

// Sends what `buffer` holds as far as `to` takes it; false when `to` failed (the guard has ended).
bool IntakeGuard::flush(Socket& to, std::string& buffer) {
    while (!buffer.empty()) {
        // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE, which by
        // default ends the process.
        ssize_t n = ::send(to.fd, buffer.data(), buffer.size(), MSG_NOSIGNAL);
        if (n < 0 && wouldBlock()) return true;
        if (n <= 0) {
            finish();
            return false;
        }
        // A send may be partial: if 4,000 of 10,000 bytes are taken, the other 6,000 move to the
        // front for the next round.
        buffer.erase(0, std::size_t(n));
    }
    if (buffer.capacity() > 4096) buffer = {};  // an idle connection keeps no burst's buffer
    return true;
}

// Writes come before reads, to make room in the buffers. A hang-up or error counts as readable, so
// that pump() meets the end of stream and clears the flag. If the broker closes with 300 bytes
// still in toClient_, the relay lives on until the client has taken them.
void IntakeGuard::relay(std::uint32_t brokerEvents, std::uint32_t clientEvents) {
    constexpr std::uint32_t kGone = EPOLLHUP | EPOLLERR;
    if (brokerEvents & EPOLLOUT && !flush(broker_, toBroker_)) return;
    if (clientEvents & EPOLLOUT && !flush(client_, toClient_)) return;
    if (brokerEvents & (EPOLLIN | kGone) && !pump(broker_, client_, toClient_, true)) return;
    if (clientEvents & (EPOLLIN | kGone) && !pump(client_, broker_, toBroker_, false)) return;
    // Until one side is gone and what it said has been passed on.
    if (!((brokerOpen_ || !toClient_.empty()) && (clientOpen_ || !toBroker_.empty()))) return finish();
    updateInterest();
}

// Each side is read only while the buffer it fills has room, and watched for EPOLLOUT only while
// bytes wait for it; an idle socket is nearly always writable and would wake the loop without
// pause. An unchanged mask costs no system call.
void IntakeGuard::updateInterest() {
    auto set = [this](Socket& s, std::uint32_t interest) {
        if (s.fd < 0 || s.interest == interest) return;
        s.interest = interest;
        loop_.change(s.fd, interest, &s);
    };
    auto interest = [](bool reading, bool writing) {
        return (reading ? std::uint32_t(EPOLLIN) : 0u) | (writing ? std::uint32_t(EPOLLOUT) : 0u);
    };
    set(broker_, interest(brokerOpen_ && toClient_.size() < kBuffer, !toBroker_.empty()));
    set(client_, interest(clientOpen_ && toBroker_.size() < kBuffer, !toClient_.empty()));
}

}  // namespace kest::backends
