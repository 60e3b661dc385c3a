// Raw response header lines as curl hands them over, one call per line.
#include <cstdlib>

#include "backends/curl/header_lines.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kest::platform::HeaderList headers;
    for (auto& line : kest::fuzz::piecesOf(kest::fuzz::textOf(data, size), '\n')) {
        line += '\n';
        kest::backends::addHeaderLine(headers, line);
    }
    for (const auto& [name, value] : headers)
        if (name.find('\n') != std::string::npos || value.ends_with('\n') || value.ends_with('\r')) std::abort();
    return 0;
}
