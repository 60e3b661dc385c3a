/*
 * Decides whether a relative path stays below a folder, first by its text alone and then by what
 * the file system resolves it to, and strips white space from UTF-8 text. insideFolder calls
 * isPlainRelativePath first, so the disk is only consulted for paths that pass the text check.
 */
#include "keeper/page_paths.hpp"

#include <algorithm>

namespace kest::keeper {

namespace fs = std::filesystem;

bool isPlainRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        std::string_view part(path.data() + start, (slash == std::string::npos ? path.size() : slash) - start);
        // Compares whole components: "a/../b" fails at its second part, while an empty part, as in
        // "a//b", passes.
        if (part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

std::optional<fs::path> insideFolder(const fs::path& folder, const std::string& relative) {
    if (!isPlainRelativePath(relative)) return std::nullopt;
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return std::nullopt;
    // A dangling link would be followed by a write but not resolved here: none is accepted.
    fs::path prefix = root;
    for (const auto& part : fs::path(relative)) {
        prefix /= part;
        if (fs::is_symlink(fs::symlink_status(prefix, ec)) && !fs::exists(prefix, ec)) return std::nullopt;
    }
    // The weak form resolves the part that exists and keeps the rest as written, which lets a file
    // that does not exist yet pass.
    fs::path resolved = fs::weakly_canonical(root / relative, ec);
    if (ec) return std::nullopt;
    // Matching by component keeps "/data/pages2" out of "/data/pages", which a comparison of
    // string prefixes would let in. The folder itself, as from ".", is refused too.
    auto [rootEnd, unused] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (rootEnd != root.end() || resolved == root) return std::nullopt;
    return root / relative;
}

std::string withoutWhiteSpace(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Reads 0 past the end, so a sequence cut off there matches nothing and is copied as it
        // is.
        auto byte = [&](std::size_t k) { return i + k < text.size() ? (unsigned char)text[i + k] : 0u; };
        unsigned char c = byte(0);
        std::size_t width = 0;  // bytes of a white-space character at i
        if (c == ' ' || (c >= '\t' && c <= '\r')) width = 1;
        else if (c == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) width = 2;
        else if (c == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) width = 3;  // U+1680
        else if (c == 0xE2 && byte(1) == 0x80 &&
                 (byte(2) <= 0x8A || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF))
            width = byte(2) >= 0x80 ? 3 : 0;  // U+2000..200A, U+2028, U+2029, U+202F
        else if (c == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) width = 3;  // U+205F
        else if (c == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) width = 3;  // U+3000
        if (width) {
            i += width;
        } else {
            // Copying single bytes splits no character: continuation bytes (0x80 to 0xBF) match
            // none of the first bytes tested above.
            out += text[i];
            ++i;
        }
    }
    return out;
}

}  // namespace kest::keeper
