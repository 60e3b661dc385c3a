// Any answer text must either read as a record or be refused with ReadError; nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "helpers/color_extensions.hpp"
#include "net/record_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)kest::net::readRecord<kest::net::missionList>(text);
        (void)kest::net::readRecord<kest::net::SvrMemberInfo>(text);
    } catch (const kest::net::ReadError&) {
    }
    (void)kest::helpers::ColorExtensions::ParseColor(text);
    return 0;
}
