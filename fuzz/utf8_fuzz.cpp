// Lenient UTF-8 reading gives text every strict reader accepts, and leaves valid text alone.
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "fuzz_input.hpp"
#include "net/utf8.hpp"

namespace {
bool strictlyValid(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in(kest::fuzz::textOf(data, size));
    const std::string out = kest::net::lenientUtf8(in);
    if (!strictlyValid(out)) std::abort();
    if (strictlyValid(in) && out != in) std::abort();
    return 0;
}
