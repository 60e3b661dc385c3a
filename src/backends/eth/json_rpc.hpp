#pragma once
// JSON-RPC 2.0 calls over the HTTP service, with the outcome sorted by what it says about the
// call's effect: a result, a refusal by the node (its message passed through), or a transport
// failure that either surely never reached the node or may have.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/http.hpp"

namespace kest::backends::eth {

enum class RpcOutcome {
    Result,   // `result` holds the answer
    Refused,  // the node answered with an error; `error` is its message
    NotSent,  // the request surely never reached the node
    Unknown,  // the request may have reached the node, but no readable answer came back
};

struct RpcAnswer {
    RpcOutcome outcome = RpcOutcome::Result;
    std::string error;
    nlohmann::json result;
};

class JsonRpc {
public:
    // The HTTP service's own timeouts bound each call.
    explicit JsonRpc(platform::Http& http) : http_(http) {}
    // `done` runs on whatever thread the HTTP service answers on.
    void call(const std::string& url, const std::string& method, nlohmann::json params,
              std::function<void(RpcAnswer)> done);

private:
    platform::Http& http_;
};

}  // namespace kest::backends::eth
