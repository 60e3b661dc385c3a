#pragma once
// A JSON-RPC proxy on 127.0.0.1 in front of the local chain, which fails calls as a test rules:
// it passes a call on and then closes the connection without an answer, or answers HTTP 500
// with a JSON error, or answers 503 without passing it on. Connections are kept alive, as a
// node's are, so that a client may reuse one. Header-only: links cpp-httplib and nlohmann_json.
#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "integration/raw_http_server.hpp"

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

    ChainProxy(std::string chainUrl, Rule rule) : chain_(std::move(chainUrl)), rule_(std::move(rule)) {}

    std::string url() const { return server_.base(); }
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
    RawReply relay(const RawRequest& request) {
        auto call = nlohmann::json::parse(request.body, nullptr, false);
        const std::string method = call.is_object() ? call.value("method", "") : "";
        Action action;
        {
            std::lock_guard lock(mutex_);
            action = rule_(method, seen_[method]++);
        }
        if (action == Action::Refuse503) return {.status = 503, .body = R"({"error":"the node is busy"})"};
        httplib::Client node(chain_.substr(0, chain_.find('/', 7)));
        auto reply = node.Post("/", request.body, "application/json");
        {
            std::lock_guard lock(mutex_);
            ++passed_[method];
        }
        if (action == Action::PassAndDrop || !reply) return {.hangUp = true};
        if (action == Action::PassAnd500)
            return {.status = 500,
                    .body = nlohmann::json{{"jsonrpc", "2.0"}, {"id", call["id"]},
                                           {"error", {{"code", -32000}, {"message", "insufficient funds for gas * price + value"}}}}
                                .dump()};
        return {.status = reply->status, .body = reply->body};
    }

    std::string chain_;
    Rule rule_;
    mutable std::mutex mutex_;
    std::map<std::string, int> seen_, passed_;
    RawHttpServer server_{[this](const RawRequest& r) { return relay(r); }};  // last: stops first
};

}  // namespace kest::testing
