// JSON-RPC answers through JsonRpc::call over a fake HTTP service. The first byte picks the
// transport's failure (none, after sending, before sending), the rest is the body. A result
// comes only from a clean answer holding "result"; a refusal only from a clean answer holding
// "error"; "not sent" only when the transport said so; every failure keeps the transport's words.
#include <cstdlib>
#include <optional>

#include "backends/eth/json_rpc.hpp"
#include "fuzz_input.hpp"

namespace {
struct OneAnswer : kest::platform::Http {
    kest::platform::RequestId send(kest::platform::HttpRequest, std::function<void(kest::platform::HttpResponse)> done) override {
        done(response);
        return 1;
    }
    void cancel(kest::platform::RequestId) override {}
    kest::platform::HttpResponse response;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kest::backends::eth::RpcOutcome;
    using nlohmann::json;
    if (size == 0) return 0;
    OneAnswer http;
    const int failure = data[0] % 3;
    http.response.status = failure == 0 ? 200 : 0;
    http.response.error = failure == 0 ? "" : "transport broke";
    http.response.nothingSent = failure == 2;
    http.response.body = std::string(kest::fuzz::textOf(data + 1, size - 1));

    std::optional<kest::backends::eth::RpcAnswer> answer;
    kest::backends::eth::JsonRpc(http).call("http://127.0.0.1:1/", "eth_chainId", json::array(),
                                            [&](kest::backends::eth::RpcAnswer a) { answer = std::move(a); });
    if (!answer) std::abort();
    const json body = json::parse(http.response.body, nullptr, false);
    const bool object = body.is_object();
    switch (answer->outcome) {
    case RpcOutcome::Result:
        if (failure != 0 || !object || body.contains("error") || !body.contains("result") || answer->result != body["result"])
            std::abort();
        break;
    case RpcOutcome::Refused:
        if (failure != 0 || !object || !body.contains("error")) std::abort();
        break;
    case RpcOutcome::NotSent:
        if (failure != 2 || answer->error != http.response.error) std::abort();
        break;
    case RpcOutcome::Unknown:
        if (failure == 2) std::abort();
        if (failure == 1 ? !answer->error.starts_with(http.response.error)
                         : object && (body.contains("error") || body.contains("result")))
            std::abort();
        break;
    }
    return 0;
}
