#pragma once
// Whether a text is valid UTF-8 as a strict JSON writer judges it.
#include <string>

#include <nlohmann/json.hpp>

namespace kest::fuzz {

inline bool strictlyValidUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

}  // namespace kest::fuzz
