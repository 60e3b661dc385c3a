// Downloaded pictures: decoded within the limits with as many bytes as pixels say, or refused.
#include <cstdlib>

#include "backends/picture/untrusted_picture.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kest::backends::PictureLimits limits{.maxSide = 2048, .maxPixels = 1 << 20};
    auto picture = kest::backends::decodeUntrustedPicture(kest::fuzz::textOf(data, size), limits);
    if (picture.error.empty()) {
        if (picture.width <= 0 || picture.height <= 0 || picture.width > limits.maxSide) std::abort();
        if (picture.rgba.size() != std::size_t(picture.width) * picture.height * 4) std::abort();
    } else if (!picture.rgba.empty()) {
        std::abort();
    }
    return 0;
}
