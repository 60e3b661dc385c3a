// Driver scripts: read or refused with invalid_argument naming the line.
#include <stdexcept>

#include "app/driver.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)kest::app::parseDriverScript(std::string(kest::fuzz::textOf(data, size)));
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
