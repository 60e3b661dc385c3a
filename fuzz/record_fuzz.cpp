// Built once per record type (KEST_FUZZ_RECORD): any answer text either reads as the record or
// is refused with ReadError; nothing else escapes and nothing crashes.
#include "fuzz_input.hpp"
#include "net/record_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)kest::net::readRecord<kest::net::KEST_FUZZ_RECORD>(kest::fuzz::textOf(data, size));
    } catch (const kest::net::ReadError&) {
    }
    return 0;
}
