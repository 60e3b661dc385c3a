#pragma once
// The host system on a Linux desktop.
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "platform/system.hpp"

namespace kest::backends {

class DesktopSystem final : public platform::System {
public:
    struct Paths {
        std::filesystem::path shipped;
        std::filesystem::path writable;
    };

    // `browser` is the program and leading arguments that open an address; the address is
    // appended as one more argument.
    DesktopSystem(Paths paths, std::string version, std::vector<std::string> browser = {"xdg-open"});

    // Opens only http and https addresses, without waiting for the browser.
    bool openUrl(const std::string& url) override;
    void quit() override;
    bool quitRequested() const override;
    std::string version() const override;
    int randomInt(int minInclusive, int maxExclusive) override;
    double randomUnit() override;
    std::string newGuid() override;
    std::filesystem::path shippedDataPath() const override;
    std::filesystem::path writableDataPath() const override;

private:
    Paths paths_;
    std::string version_;
    std::vector<std::string> browser_;
    std::atomic<bool> quitRequested_{false};
    std::mt19937_64 random_;
};

}  // namespace kest::backends
