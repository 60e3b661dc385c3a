// Any colour text reads as a colour or as none, without a crash or undefined behaviour.
#include "fuzz_input.hpp"
#include "helpers/color_extensions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)kest::helpers::ColorExtensions::ParseColor(kest::fuzz::textOf(data, size));
    return 0;
}
