#pragma once
// Where a page path from the server may lead: only below the shipped-files folder or the
// writable data folder, never out of them by "..", an absolute path or a symbolic link.
#include <filesystem>
#include <optional>
#include <string>

namespace kest::keeper {

// A relative path none of whose components is "..". ("a..b.html" is a name like any other.)
bool isPlainRelativePath(const std::string& path);

// `folder` / `relative`, when it resolves (through every symbolic link that exists) to a place
// inside `folder`; nullopt otherwise. The file itself need not exist.
std::optional<std::filesystem::path> insideFolder(const std::filesystem::path& folder, const std::string& relative);

// Every white-space character removed: ASCII white space and the Unicode spaces, line and
// paragraph separators (U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000) of a UTF-8 text.
std::string withoutWhiteSpace(const std::string& text);

}  // namespace kest::keeper
