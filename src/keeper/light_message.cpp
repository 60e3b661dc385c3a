#include "keeper/light_message.hpp"

#include <cstdint>

#include "helpers/color_extensions.hpp"

namespace kest::keeper {
namespace {

constexpr std::size_t kHeaderCharacters = 11;

// Length of the UTF-8 sequence starting at `s[i]`, or 0 when it is not a valid one (overlong
// forms, surrogates and code points past U+10FFFF included).
std::size_t sequenceLength(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    unsigned char second = byte(i + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second >= 0xA0) return 0;  // surrogate
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second >= 0x90) return 0;  // past U+10FFFF
    return length;
}

// Byte offset of character `n` of valid UTF-8 text (its size when it has exactly n
// characters), or npos when it has fewer.
std::size_t offsetOfCharacter(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == n) return i;
    }
    return seen == n ? text.size() : std::string_view::npos;
}

}  // namespace

std::string shortIdOf(std::string_view clientId) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : clientId) {
        hash ^= c;
        hash *= 16777619u;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), digits[hash & 15]);
        hash >>= 4;
    } while (hash != 0);
    return out;
}

std::string utf8Text(std::string_view payload) {
    std::string out;
    out.reserve(payload.size());
    for (std::size_t i = 0; i < payload.size();) {
        if (std::size_t n = sequenceLength(payload, i)) {
            out.append(payload.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

LightOrder readLightMessage(std::string_view text, std::string_view uid) {
    bool addressed = text.find("FFFFFFFF") != std::string_view::npos || text.find(uid) != std::string_view::npos;
    bool colour = text.find("<c>") != std::string_view::npos;
    bool words = !colour && text.find("<t>") != std::string_view::npos;
    std::size_t valueAt = offsetOfCharacter(text, kHeaderCharacters);
    if (!addressed || !(colour || words) || valueAt == std::string_view::npos) return {};
    std::string_view value = text.substr(valueAt);
    LightOrder order;
    if (colour) order.color = helpers::ColorExtensions::ParseColor(value);
    else order.text = std::string(value);
    return order;
}

}  // namespace kest::keeper
