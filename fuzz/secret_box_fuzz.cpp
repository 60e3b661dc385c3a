// Stored secret boxes: bytes that `seal` did not make under this key never open.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "backends/sqlite/secret_box.hpp"
#include "fuzz_input.hpp"

namespace {
const kest::backends::SecretBox& box() {
    static const auto folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kest-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    static const kest::backends::SecretBox instance(folder / "prefs.key");
    return instance;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = kest::fuzz::textOf(data, size);
    if (box().open(text)) std::abort();  // a forgery, or a collision of a 16-byte tag
    auto sealed = box().seal(text);
    if (box().open(sealed) != std::string(text)) std::abort();
    if (!sealed.empty()) {
        sealed[size % sealed.size()] ^= 1;
        if (box().open(sealed)) std::abort();
    }
    return 0;
}
