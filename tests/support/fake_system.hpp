/*
 * Gives the client a system with predictable answers: random numbers, identifiers, version and
 * paths come from fields or fixed values, and opened addresses and quit requests are only
 * recorded.
 */
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "platform/system.hpp"

namespace kest::testing {

class FakeSystem : public platform::System {
public:
    bool openUrl(const std::string& url) override {
        opened.push_back(url);
        return opens;
    }
    void quit() override { quitCalled = true; }
    bool quitRequested() const override { return quitCalled; }
    std::string version() const override { return versionText; }
    // Scripted numbers first (clamped into range), then the lowest value.
    int randomInt(int minInclusive, int maxExclusive) override {
        if (scriptedInts.empty()) return minInclusive;
        int v = scriptedInts.front();
        scriptedInts.pop_front();
        // For the range 0 to 4 a scripted 9 gives 3 and a scripted -2 gives 0, as the upper bound
        // is exclusive.
        return std::max(minInclusive, std::min(maxExclusive - 1, v));
    }
    double randomUnit() override { return 0.5; }
    // Counting up from 100000000000 keeps the last group at twelve digits: the first ends in
    // 100000000001, and each later one differs.
    std::string newGuid() override { return "00000000-0000-4000-8000-" + std::to_string(100000000000 + ++guids); }
    std::filesystem::path shippedDataPath() const override { return shipped; }
    std::filesystem::path writableDataPath() const override { return writable; }

    std::vector<std::string> opened;
    bool opens = true;  // whether a browser is there to start
    bool quitCalled = false;
    std::string versionText = "1.0";
    std::deque<int> scriptedInts;
    long long guids = 0;
    std::filesystem::path shipped = ".", writable = ".";
};

}  // namespace kest::testing
