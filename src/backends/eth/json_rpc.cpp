/*
 * Wraps a method and its parameters in a JSON-RPC request, posts it, and sorts the response into
 * one of four outcomes. The callback holds only `done`, not the JsonRpc object.
 */
#include "backends/eth/json_rpc.hpp"

#include <atomic>

namespace kest::backends::eth {
namespace {

using nlohmann::json;

// Shared by all JsonRpc objects and atomic, so calls from several threads still get distinct ids;
// the first is 1.
std::atomic<std::uint64_t> lastCallId{0};

// The node's own message of a JSON-RPC error answer, when the body is one.
std::optional<std::string> nodeError(const json& body) {
    if (!body.is_object() || !body.contains("error")) return std::nullopt;
    const json& error = body["error"];
    if (error.is_object() && error.contains("message") && error["message"].is_string())
        return error["message"].get<std::string>();
    return error.dump();
}

RpcAnswer classify(const platform::HttpResponse& response) {
    // With exceptions off, an unreadable body becomes a discarded value that is no object, so it
    // falls through to the Unknown cases below.
    json body = json::parse(response.body, nullptr, false);
    auto message = nodeError(body);
    // The transport error is judged before the node's message: an error body under a failed HTTP
    // status must stay Unknown, not become Refused.
    if (!response.error.empty()) {
        if (response.nothingSent) return {RpcOutcome::NotSent, response.error, {}};
        return {RpcOutcome::Unknown, message ? response.error + ": " + *message : response.error, {}};
    }
    if (message) return {RpcOutcome::Refused, *message, {}};
    if (!body.is_object() || !body.contains("result"))
        return {RpcOutcome::Unknown, "the node's answer is not a JSON-RPC answer", {}};
    return {RpcOutcome::Result, {}, body["result"]};
}

}  // namespace

void JsonRpc::call(const std::string& url, const std::string& method, json params,
                   std::function<void(RpcAnswer)> done, platform::Delivery delivery) {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.contentType = "application/json";
    request.delivery = delivery;
    request.body = json{{"jsonrpc", "2.0"}, {"id", ++lastCallId}, {"method", method}, {"params", std::move(params)}}.dump();
    http_.send(std::move(request), [done = std::move(done)](platform::HttpResponse response) { done(classify(response)); });
}

}  // namespace kest::backends::eth
