// Graph API answers under any status: each reader gives its result or an error text.
#include "backends/facebook/graph_wire.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    kest::platform::HttpResponse answer;
    answer.status = data[0] % 2 ? 200 : 400;
    if (answer.status == 400) answer.error = "400 Bad Request";
    answer.body = std::string(kest::fuzz::textOf(data + 1, size - 1));
    (void)kest::backends::graph::errorText(answer);
    (void)kest::backends::graph::readDeviceCode(answer);
    (void)kest::backends::graph::readPollAnswer(answer);
    (void)kest::backends::graph::readShareAnswer(answer);
    return 0;
}
