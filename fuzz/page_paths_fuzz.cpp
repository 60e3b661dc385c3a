// Page paths from the server, against a folder that holds a subfolder and a link out of it: a
// path is let through only when it is plain and relative, and then it lands inside the folder
// through every link. White space removal leaves no ASCII white space, and of valid text, none at all.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "keeper/page_paths.hpp"
#include "strict_utf8.hpp"

namespace {
namespace fs = std::filesystem;

struct Folder {
    Folder() {
        fs::create_directories(root / "pages" / "css");
        std::error_code ec;
        fs::create_symlink(fs::temp_directory_path(), root / "pages" / "out", ec);
        fs::create_directory_symlink("css", root / "pages" / "in", ec);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root = fs::temp_directory_path() / ("kest-fuzz-pages-" + std::to_string(getpid()));
};

bool inside(const fs::path& root, const fs::path& path) {
    auto [rootEnd, unused] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end() && path != root;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Folder folder;
    const std::string text(kest::fuzz::textOf(data, size));
    if (text.find('\0') != std::string::npos) return 0;  // no path holds one

    const bool plain = kest::keeper::isPlainRelativePath(text);
    if (auto path = kest::keeper::insideFolder(folder.root / "pages", text)) {
        const fs::path root = fs::canonical(folder.root / "pages");
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(*path, ec);
        if (!plain || !inside(root, *path) || ec || !inside(root, resolved)) std::abort();
    }

    const std::string bare = kest::keeper::withoutWhiteSpace(text);
    if (bare.size() > text.size()) std::abort();
    for (char c : bare)
        if (c == ' ' || (c >= '\t' && c <= '\r')) std::abort();
    // Whole characters go, so valid text stays valid and has nothing left to remove. (Removing
    // from invalid bytes may join new characters.)
    if (kest::fuzz::strictlyValidUtf8(text) &&
        (!kest::fuzz::strictlyValidUtf8(bare) || kest::keeper::withoutWhiteSpace(bare) != bare))
        std::abort();
    return 0;
}
