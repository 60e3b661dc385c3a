#pragma once
#include <map>
#include <string>

#include "platform/prefs.hpp"

namespace kest::testing {

class FakePrefs : public platform::Prefs {
public:
    std::string get(std::string_view key) const override {
        auto it = values.find(std::string(key));
        return it == values.end() ? std::string() : it->second;
    }
    platform::PrefWrite set(std::string_view key, std::string_view value) override {
        if (!failWrites.empty()) return {failWrites};
        values[std::string(key)] = std::string(value);
        return {};
    }
    std::vector<std::string> keys() const override {
        std::vector<std::string> out;
        for (auto& [k, v] : values) out.push_back(k);
        return out;
    }
    std::map<std::string, std::string> values;
    // When not empty, every write fails with this reason, as on a full disk.
    std::string failWrites;
};

}  // namespace kest::testing
