// config.toml texts: read or refused with runtime_error naming the line.
#include <stdexcept>

#include "app/settings.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)kest::app::parseConfigText(std::string(kest::fuzz::textOf(data, size)));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
