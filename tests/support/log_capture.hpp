#pragma once
// Collects log lines for the duration of a test. It takes the place of the written log, so it
// sees every line (made safe) before any folding of repeats or cap of a source: tests count
// the lines the code logs, not what the folder lets through.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log.hpp"

namespace kest::testing {

class LogCapture {
public:
    LogCapture() {
        previous_ = setLogSink([this](std::string_view line, bool isError) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
            if (isError) errors_.emplace_back(line);
        });
    }
    ~LogCapture() { setLogSink(previous_); }

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    // Every line so far, one per line, for searching.
    std::string all() const {
        std::string out;
        for (auto& l : lines()) out += l + "\n";
        return out;
    }
    bool has(const std::string& line) const {
        auto l = lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }
    bool hasPrefix(const std::string& prefix) const {
        for (auto& l : lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    int count(const std::string& line) const {
        auto l = lines();
        return int(std::count(l.begin(), l.end(), line));
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
        errors_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_, errors_;
    LogSink previous_;
};

}  // namespace kest::testing
