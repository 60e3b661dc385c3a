#pragma once
// A JSON-RPC proxy on 127.0.0.1 in front of the local chain, which fails calls as a test rules:
// it passes a call on and then closes the connection without an answer, or answers HTTP 500
// with a JSON error, or answers 503 without passing it on. Connections are kept alive, as a
// node's are, so that a client may reuse one. Header-only: links cpp-httplib and nlohmann_json.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kest::testing {

class ChainProxy {
public:
    enum class Action {
        Pass,
        PassAndDrop,  // the node gets it; the caller gets a closed connection
        PassAnd500,   // the node gets it; the caller gets 500 with a JSON-RPC error
        Refuse503,    // the node never sees it
    };
    // Told each call's method and how many calls of it came before.
    using Rule = std::function<Action(const std::string& method, int before)>;

    ChainProxy(std::string chainUrl, Rule rule) : chain_(std::move(chainUrl)), rule_(std::move(rule)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("chain proxy: cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ChainProxy(const ChainProxy&) = delete;
    ChainProxy& operator=(const ChainProxy&) = delete;
    ~ChainProxy() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : connections_) t.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Calls of `method` that reached the node through the proxy.
    int passed(const std::string& method) const {
        std::lock_guard lock(mutex_);
        auto found = passed_.find(method);
        return found == passed_.end() ? 0 : found->second;
    }
    int seen(const std::string& method) const {
        std::lock_guard lock(mutex_);
        auto found = seen_.find(method);
        return found == seen_.end() ? 0 : found->second;
    }
    void setRule(Rule rule) {
        std::lock_guard lock(mutex_);
        rule_ = std::move(rule);
    }

private:
    void acceptLoop() {
        for (;;) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            open_.push_back(fd);
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }

    // One request off the connection: headers, then a body of Content-Length bytes.
    static bool readRequest(int fd, std::string& pending, std::string& body) {
        std::size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(fd, pending)) return false;
        std::string head = pending.substr(0, end);
        for (auto& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
        auto at = head.find("content-length:");
        std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
        while (pending.size() < end + 4 + length)
            if (!readMore(fd, pending)) return false;
        body = pending.substr(end + 4, length);
        pending.erase(0, end + 4 + length);
        return true;
    }
    static bool readMore(int fd, std::string& pending) {
        char buffer[4096];
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        pending.append(buffer, std::size_t(got));
        return true;
    }
    static void answer(int fd, int status, const std::string& body) {
        std::string reply = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: keep-alive\r\n\r\n" + body;
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    void serve(int fd) {
        std::string pending, body;
        while (readRequest(fd, pending, body)) {
            auto call = nlohmann::json::parse(body, nullptr, false);
            const std::string method = call.is_object() ? call.value("method", "") : "";
            Action action;
            {
                std::lock_guard lock(mutex_);
                action = rule_(method, seen_[method]++);
            }
            if (action == Action::Refuse503) {
                answer(fd, 503, R"({"error":"the node is busy"})");
                continue;
            }
            httplib::Client node(chain_.substr(0, chain_.find('/', 7)));
            auto reply = node.Post("/", body, "application/json");
            {
                std::lock_guard lock(mutex_);
                ++passed_[method];
            }
            if (action == Action::PassAndDrop || !reply) break;
            if (action == Action::PassAnd500) {
                answer(fd, 500, nlohmann::json{{"jsonrpc", "2.0"}, {"id", call["id"]},
                                               {"error", {{"code", -32000}, {"message", "insufficient funds for gas * price + value"}}}}
                                    .dump());
                continue;
            }
            answer(fd, reply->status, reply->body);
        }
        std::lock_guard lock(mutex_);
        std::erase(open_, fd);
        ::close(fd);
    }

    std::string chain_;
    Rule rule_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, int> seen_, passed_;
    std::vector<int> open_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace kest::testing
