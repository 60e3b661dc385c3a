#pragma once
// An HTTP/1.1 server on 127.0.0.1 written on raw sockets, for failures a library server will
// not make: it can read a request whole and then close the connection without a byte of
// answer. One thread per connection; kept-alive connections serve request after request.
// The handler runs on those threads, several at once. Header-only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace kest::testing {

struct RawRequest {
    std::string method;
    std::string target;
    std::string body;
};

struct RawReply {
    bool hangUp = false;  // close the connection at once, answering nothing
    int status = 200;
    std::string body;
    bool keepAlive = true;
    std::chrono::milliseconds delay{0};  // before the answer is written
};

class RawHttpServer {
public:
    using Handler = std::function<RawReply(const RawRequest&)>;

    explicit RawHttpServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (listener_ >= 0) ::close(listener_);
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptAll(); });
    }
    ~RawHttpServer() { stop(); }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // Ends every connection and waits for the handlers that are running.
    void stop() {
        if (!acceptor_.joinable()) return;
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) ::shutdown(c.fd, SHUT_RDWR);
        for (auto& c : connections_) finish(c);
        connections_.clear();
        ::close(listener_);
    }

    // "http://127.0.0.1:PORT/"
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int accepted() const { return accepted_; }

private:
    struct Connection {
        int fd;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    };

    static void finish(Connection& c) {
        c.thread.join();
        ::close(c.fd);
    }

    void acceptAll() {
        for (;;) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (stopping_) return;
                continue;
            }
            ++accepted_;
            // A client that stops mid-request must not hold a thread for ever.
            timeval limit{30, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            std::lock_guard lock(mutex_);
            connections_.remove_if([](Connection& c) {
                if (!*c.done) return false;
                finish(c);
                return true;
            });
            auto& c = connections_.emplace_back(Connection{fd, {}});
            c.thread = std::thread([this, fd, done = c.done] {
                serve(fd);
                ::shutdown(fd, SHUT_RDWR);  // the client sees the end now; the descriptor is closed once joined
                *done = true;
            });
        }
    }

    // Reads one request whole from `fd`, with what is left over kept in `buffer`.
    static bool readRequest(int fd, std::string& buffer, RawRequest& request) {
        char chunk[8192];
        std::size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) return false;
            buffer.append(chunk, std::size_t(got));
        }
        const std::string head = buffer.substr(0, headEnd + 2);
        const std::size_t firstSpace = head.find(' ');
        const std::size_t secondSpace = head.find(' ', firstSpace + 1);
        if (firstSpace == std::string::npos || secondSpace == std::string::npos) return false;
        request.method = head.substr(0, firstSpace);
        request.target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::size_t length = 0;
        for (std::size_t line = head.find("\r\n") + 2; line < head.size();) {
            const std::size_t end = head.find("\r\n", line);
            std::string text = head.substr(line, end - line);
            for (auto& ch : text) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (text.starts_with("content-length:")) length = std::stoul(text.substr(15));
            line = end + 2;
        }
        buffer.erase(0, headEnd + 4);
        while (buffer.size() < length) {
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) return false;
            buffer.append(chunk, std::size_t(got));
        }
        request.body = buffer.substr(0, length);
        buffer.erase(0, length);
        return true;
    }

    void serve(int fd) {
        std::string buffer;
        RawRequest request;
        while (!stopping_ && readRequest(fd, buffer, request)) {
            const RawReply reply = handler_(request);
            if (reply.hangUp) return;
            if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
            const std::string text = "HTTP/1.1 " + std::to_string(reply.status) + (reply.status < 400 ? " OK" : " Error") +
                                     "\r\nContent-Type: application/json\r\nContent-Length: " +
                                     std::to_string(reply.body.size()) + "\r\nConnection: " +
                                     (reply.keepAlive ? "keep-alive" : "close") + "\r\n\r\n" + reply.body;
            if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()) || !reply.keepAlive) return;
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::atomic<int> accepted_ = 0;
    std::mutex mutex_;
    std::list<Connection> connections_;
    std::thread acceptor_;  // last: starts once everything above is ready
};

}  // namespace kest::testing
