// Version texts of the client and the server: a finite number or none, never a crash.
#include <cmath>
#include <cstdlib>

#include "flow/version_text.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = kest::fuzz::textOf(data, size);
    if (auto version = kest::flow::readVersion(text); version && !std::isfinite(*version)) std::abort();
    return 0;
}
