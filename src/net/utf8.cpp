#include "net/utf8.hpp"

namespace kest::net {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `at`, or 0 with `bad` set to the bytes that make
// up its maximal ill-formed part.
std::size_t sequenceAt(std::string_view text, std::size_t at, std::size_t& bad) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    std::size_t i = 1;
    for (; i < length && at + i < text.size(); ++i) {
        const unsigned char c = byte(at + i);
        if (i == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80) break;
    }
    if (i == length) return length;
    bad = i;
    return 0;
}

}  // namespace

std::string lenientUtf8(std::string_view text) {
    std::string out;
    std::size_t copiedUpTo = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t bad = 0;
        if (std::size_t length = sequenceAt(text, at, bad)) {
            at += length;
            continue;
        }
        if (out.empty()) out.reserve(text.size() + 16);
        out.append(text.substr(copiedUpTo, at - copiedUpTo));
        out.append(kReplacement);
        at += bad;
        copiedUpTo = at;
    }
    if (copiedUpTo == 0) return std::string(text);
    out.append(text.substr(copiedUpTo));
    return out;
}

}  // namespace kest::net
