/*
 * Trims and splits UTF-8 text without decoding it. trimmed moves two byte offsets inwards, with
 * spaceAt recognising a space character from its first byte and spaceBefore finding one from its
 * end.
 */
#include "keeper/board_text.hpp"

#include <array>

namespace kest::keeper {
namespace {

// Byte length of the white space character that starts at `at`, or 0.
std::size_t spaceAt(std::string_view s, std::size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // Every entry begins with a lead byte, so none can match in the middle of a well-formed
    // character.
    static constexpr std::array<std::string_view, 20> wide{
        "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83",
        "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a",
        "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80", "\xef\xbb\xbf"};
    for (std::string_view w : wide)
        if (s.substr(at, w.size()) == w) return w.size();
    return 0;
}

// Byte length of the white space character that ends just before `end`, or 0.
std::size_t spaceBefore(std::string_view s, std::size_t end) {
    // Tries each start up to three bytes back, the longest space listed, and accepts a match only
    // if it finishes exactly at `end`. For the ideographic space, lengths 1 and 2 land on
    // continuation bytes and fail, and 3 matches.
    for (std::size_t len = 1; len <= 3 && len <= end; ++len)
        if (spaceAt(s, end - len) == len) return len;
    return 0;
}

}  // namespace

std::string trimmed(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end)
        if (std::size_t n = spaceAt(text, begin)) begin += n;
        else break;
    while (end > begin)
        if (std::size_t n = spaceBefore(text, end); n && end - n >= begin) end -= n;
        else break;
    return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> splitAll(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        std::size_t at = text.find(separator, from);
        // "a/b/" split at "/" gives "a", "b" and an empty part; an empty text gives one empty
        // part.
        parts.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

}  // namespace kest::keeper
