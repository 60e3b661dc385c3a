/*
 * Turns raw response header lines into name and value pairs, one line at a time, with the list
 * itself as the only state carried between calls, so lines must come in arrival order.
 */
#include "backends/curl/header_lines.hpp"

namespace kest::backends {
namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

void addHeaderLine(platform::HeaderList& headers, std::string_view line) {
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return;
    }
    // An obsolete folded line continues the previous header's value.
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        auto more = trimmed(line);
        if (!headers.empty() && !more.empty()) {
            auto& value = headers.back().second;
            if (!value.empty()) value += ' ';
            value += more;
        }
        return;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return;  // the blank line ending the header block
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
}

}  // namespace kest::backends
