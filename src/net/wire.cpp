/*
 * Percent-escapes request text byte by byte, so a UTF-8 character of several bytes becomes several
 * escapes. Form pairs and whole addresses take separate paths, each with its own escape set and
 * digit case, and meet in one shared helper that writes the escape.
 */
#include "net/wire.hpp"

namespace kest::net {
namespace {

// The high four bits pick the first digit: '/' is 0x2F, so digits[2] and digits[15] give "%2f"
// with lowerHex. An unsigned byte keeps both indexes within 0 to 15.
void appendPercent(std::string& out, unsigned char byte, const char* digits) {
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

constexpr const char* lowerHex = "0123456789abcdef";
constexpr const char* upperHex = "0123456789ABCDEF";

bool isOutsideVisibleAscii(unsigned char byte) { return byte <= 0x20 || byte > 0x7E; }

bool formNeedsEscape(unsigned char byte) {
    return isOutsideVisibleAscii(byte) ||
           std::string_view("@&;:<>=?\"'/\\!#%+$,{}|^[]`").find(static_cast<char>(byte)) !=
               std::string_view::npos;
}

bool addressNeedsEscape(unsigned char byte) {
    return isOutsideVisibleAscii(byte) ||
           std::string_view("\"<>\\^`{|}").find(static_cast<char>(byte)) != std::string_view::npos;
}

void appendFormText(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (formNeedsEscape(byte)) {
            appendPercent(out, byte, lowerHex);
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string formEncode(const FormPairs& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        // Even an empty pair has added its "=", so an empty `out` means the first pair.
        if (!out.empty()) out += '&';
        appendFormText(out, name);
        out += '=';
        appendFormText(out, value);
    }
    return out;
}

std::string escapeAddress(std::string_view url) {
    if (url.find('%') != std::string_view::npos) return std::string(url);
    std::string out;
    // A minimum only: each escaped byte grows to three.
    out.reserve(url.size());
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (addressNeedsEscape(byte)) {
            appendPercent(out, byte, upperHex);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace kest::net
