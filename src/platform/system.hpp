#pragma once
// The host system: browser, quitting, version, randomness and the app's folders.
#include <filesystem>
#include <string>

namespace kest::platform {

class System {
public:
    virtual ~System() = default;
    // Whether a program to show the address was started; false when there is none to start.
    virtual bool openUrl(const std::string& url) = 0;
    virtual void quit() = 0;
    virtual bool quitRequested() const = 0;
    virtual std::string version() const = 0;
    // Uniform whole number in [minInclusive, maxExclusive).
    virtual int randomInt(int minInclusive, int maxExclusive) = 0;
    // Uniform in [0, 1).
    virtual double randomUnit() = 0;
    virtual std::string newGuid() = 0;
    // Read-only files shipped with the client.
    virtual std::filesystem::path shippedDataPath() const = 0;
    // Writable per-user folder.
    virtual std::filesystem::path writableDataPath() const = 0;
};

}  // namespace kest::platform
