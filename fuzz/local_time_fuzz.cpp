// Mission times as servers write them: a date-time within the years it can stand for, or none.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "hex/local_time.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto time = kest::hex::parseLocalDateTime(kest::fuzz::textOf(data, size))) {
        if (*time < kest::hex::earliestDateTime()) std::abort();
        (void)kest::hex::secondsBetween(kest::hex::earliestDateTime(), *time);
    }
    return 0;
}
