// Quantities, hex and decimals of the chain: whatever reads is written back the same way
// (lowercase, without leading zeros) and reads again as the same value; the forms agree.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "backends/eth/bytes.hpp"
#include "fuzz_input.hpp"

namespace {
namespace eth = kest::backends::eth;

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string_view withoutLeadingZeros(std::string_view digits) {
    auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
}

// Every way of writing `value` reads back as it.
void checkValue(const eth::U256& value) {
    if (eth::u256FromQuantity(eth::toQuantity(value)) != value) std::abort();
    if (eth::u256FromDecimal(eth::toDecimal(value)) != value) std::abort();
    auto bytes = eth::minimalBytes(value);
    if (!bytes.empty() && bytes.front() == 0) std::abort();
    if (eth::fromHex(eth::toHex(bytes)) != eth::Bytes(bytes.begin(), bytes.end())) std::abort();
    if (auto small = eth::toUint64(value); small ? eth::u256(*small) != value : bytes.size() <= 8) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = kest::fuzz::textOf(data, size);
    if (auto value = eth::u256FromQuantity(text)) {
        if (!text.starts_with("0x") || eth::toQuantity(*value) != "0x" + std::string(withoutLeadingZeros(lowered(text.substr(2)))))
            std::abort();
        checkValue(*value);
    }
    if (auto value = eth::u256FromDecimal(text)) {
        if (eth::toDecimal(*value) != withoutLeadingZeros(text)) std::abort();
        checkValue(*value);
    }
    if (auto bytes = eth::fromHex(text)) {
        const bool prefixed = text.starts_with("0x") || text.starts_with("0X");
        std::string_view digits = prefixed ? text.substr(2) : text;
        if (eth::toHex(*bytes) != lowered(digits)) std::abort();
    }
    return 0;
}
