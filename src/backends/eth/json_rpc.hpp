#pragma once
// JSON-RPC 2.0 calls over the HTTP service, with the outcome sorted by what it says about the
// call's effect: a result, a refusal by the node (its message passed through), or a failure
// that either surely never reached the node or may have.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/http.hpp"

namespace kest::backends::eth {

enum class RpcOutcome {
    Result,   // `result` holds the answer
    Refused,  // the node answered over HTTP 200 with an error; `error` is its message
    NotSent,  // the request surely never reached the node
    // The request may have reached the node, but no clear answer came back: a broken
    // connection, an unreadable body, or an HTTP error status (whatever its body says: a proxy
    // may have passed the call on before it failed).
    Unknown,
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
    // `done` runs on whatever thread the HTTP service answers on. A call that must not count
    // twice goes out `Once`.
    void call(const std::string& url, const std::string& method, nlohmann::json params,
              std::function<void(RpcAnswer)> done, platform::Delivery delivery = platform::Delivery::Reusable);

private:
    platform::Http& http_;
};

}  // namespace kest::backends::eth
