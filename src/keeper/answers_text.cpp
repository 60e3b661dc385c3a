/*
 * Writes survey answers as JSON text. answersText joins the elements, and jsonString quotes each
 * one, walking it byte by byte: ASCII is escaped where needed, and anything from 0x80 up goes
 * through utf8Length, which decides whether a whole character is copied or one byte is replaced.
 */
#include "keeper/answers_text.hpp"

namespace kest::keeper {
namespace {

// Length of the well-formed UTF-8 character starting at `at` (overlong forms, surrogates and
// values past U+10FFFF are not), or 0.
std::size_t utf8Length(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; 0x80 to
    // 0xBF are continuation bytes and cannot lead.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Below 0xA0 the character would fit in two bytes; after 0xED, a second byte above 0x9F
        // would give a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Below 0x90 the character would fit in three bytes; after 0xF4, anything above 0x8F would
        // pass U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A character cut off at the end of the text is refused here, before the reads below could run
    // past it.
    if (at + length > s.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string jsonString(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (std::size_t n = utf8Length(text, i)) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                out += "\xef\xbf\xbd";
                // Advances one byte only, so what follows a broken lead is kept: 0xE4 then "A"
                // gives U+FFFD and "A".
                ++i;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string answersText(const std::vector<std::string>& answers) {
    std::string out = "[";
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (i) out += ", ";
        out += jsonString(answers[i]);
    }
    return out + "]";
}

}  // namespace kest::keeper
