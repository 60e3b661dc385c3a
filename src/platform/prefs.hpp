#pragma once
// Persistent preference store of texts. Keys never written read as the empty text.
// Used from the frame loop only.
#include <string>
#include <string_view>
#include <vector>

namespace kest::platform {

// The outcome of a write: true once the value is durable; otherwise `error` says why (a full
// disk, a broken file) and the key keeps its previous value.
struct PrefWrite {
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

class Prefs {
public:
    virtual ~Prefs() = default;
    virtual std::string get(std::string_view key) const = 0;
    // Durable: once set reports success, the value survives a crash or a kill.
    virtual PrefWrite set(std::string_view key, std::string_view value) = 0;
    virtual std::vector<std::string> keys() const = 0;
};

}  // namespace kest::platform
