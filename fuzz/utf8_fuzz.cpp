// Lenient UTF-8 reading gives text every strict reader accepts, and leaves valid text alone.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "net/utf8.hpp"
#include "strict_utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in(kest::fuzz::textOf(data, size));
    const std::string out = kest::net::lenientUtf8(in);
    if (!kest::fuzz::strictlyValidUtf8(out)) std::abort();
    if (kest::fuzz::strictlyValidUtf8(in) && out != in) std::abort();
    return 0;
}
