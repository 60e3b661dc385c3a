// Cookie capture over any header lines ("name: value" per line): "COOKIE" ends as its old value
// or as a "laravel_session" piece of one of the values.
#include <cstdlib>
#include <map>

#include "fuzz_input.hpp"
#include "net/cookie.hpp"

namespace {
struct MapPrefs : kest::platform::Prefs {
    std::string get(std::string_view key) const override {
        auto it = values.find(std::string(key));
        return it == values.end() ? std::string() : it->second;
    }
    kest::platform::PrefWrite set(std::string_view key, std::string_view value) override {
        values[std::string(key)] = value;
        return {};
    }
    std::vector<std::string> keys() const override { return {}; }
    std::map<std::string, std::string> values;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kest::platform::HeaderList headers;
    for (const auto& line : kest::fuzz::piecesOf(kest::fuzz::textOf(data, size), '\n')) {
        auto colon = line.find(':');
        if (colon == std::string::npos) headers.emplace_back(line, "");
        else headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    }
    MapPrefs prefs;
    prefs.values["COOKIE"] = "old";
    kest::net::GetSessionId(headers, prefs);
    const std::string cookie = prefs.get("COOKIE");
    if (cookie != "old" && !cookie.starts_with("laravel_session")) std::abort();
    return 0;
}
