// Light messages. Any payload becomes valid UTF-8, and a message read from it is addressed and
// carries its value from character 11 on. A message put together from a target, a kind and a
// value gives back the value as given (as text, or the colour that the value parses to; a
// "<c>" anywhere makes it a colour).
#include <cstdlib>

#include "fuzz_input.hpp"
#include "helpers/color_extensions.hpp"
#include "keeper/light_message.hpp"
#include "strict_utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace keeper = kest::keeper;
    const auto pieces = kest::fuzz::piecesOf(kest::fuzz::textOf(data, size));
    const std::string payload = keeper::utf8Text(pieces[0]);
    if (!kest::fuzz::strictlyValidUtf8(payload) || payload.size() < pieces[0].size()) std::abort();
    const std::string uid = keeper::shortIdOf(pieces.size() > 1 ? pieces[1] : "");
    if (uid.empty() || uid.size() > 8 || uid.find_first_not_of("0123456789ABCDEF") != std::string::npos) std::abort();

    auto order = keeper::readLightMessage(payload, uid);
    if (order.color || order.text) {
        if (payload.find(uid) == std::string::npos && payload.find("FFFFFFFF") == std::string::npos) std::abort();
        if (order.text && !payload.ends_with(*order.text)) std::abort();
    }

    // Target: the short id padded to eight characters; kind and value from the input.
    const std::string value = keeper::utf8Text(pieces.size() > 2 ? pieces[2] : "");
    const bool colour = size > 0 && (data[0] & 1);
    const std::string header = std::string(8 - uid.size(), '0') + uid + (colour ? "<c>" : "<t>");
    auto given = keeper::readLightMessage(header + value, uid);
    if (colour || value.find("<c>") != std::string::npos) {  // "<c>" anywhere makes a colour
        auto expected = kest::helpers::ColorExtensions::ParseColor(value);
        if (given.text || given.color.has_value() != expected.has_value() || (expected && !(*given.color == *expected)))
            std::abort();
    } else if (given.color || given.text != value) {
        std::abort();
    }
    return 0;
}
