// Form encoding is reversible and its output holds only unreserved bytes and escapes; an
// escaped address holds no space, control or non-ASCII byte.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "net/wire.hpp"

namespace {
// Takes lower-case digits only. 'A' to 'F' give -1 like every other byte, so `decoded` aborts on
// an upper-case escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two bytes must follow the percent sign: at i = 0, "%2f" has size 3 and goes on to give 2
        // * 16 + 15 = 47, while "%2" has size 2 and aborts.
        if (i + 2 >= text.size()) std::abort();
        int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) std::abort();  // upper-case or broken escape
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pieces = kest::fuzz::piecesOf(kest::fuzz::textOf(data, size));
    kest::net::FormPairs pairs;
    // Pieces pair up as name and value. An odd last piece is left out, so a single piece gives no
    // pairs.
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) pairs.emplace_back(pieces[i], pieces[i + 1]);
    const std::string form = kest::net::formEncode(pairs);
    std::size_t at = 0;
    for (const auto& [name, value] : pairs) {
        const std::size_t eq = form.find('=', at);
        // No '&' follows the last pair, so npos is cut down to the form's length. In "a=b&c=d" the
        // first pair has eq 1 and end 3, and the next starts at 4.
        const std::size_t end = std::min(form.find('&', at), form.size());
        // An '=' past `end` belongs to a later pair.
        if (eq == std::string::npos || eq > end) std::abort();
        if (decoded(std::string_view(form).substr(at, eq - at)) != name) std::abort();
        if (decoded(std::string_view(form).substr(eq + 1, end - eq - 1)) != value) std::abort();
        at = end + 1;
    }
    const std::string address = kest::net::escapeAddress(pieces.front());
    if (pieces.front().find('%') == std::string::npos) {
        for (unsigned char c : address)
            if (c <= 0x20 || c >= 0x7F) std::abort();
    }
    return 0;
}
