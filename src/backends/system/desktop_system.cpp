/*
 * Serves host-system requests on a Linux desktop: it starts a browser for web addresses, holds a
 * quit flag, draws random values and returns the paths and version it was given. The random
 * methods advance one shared engine without a lock, so they must not run on several threads at
 * once. The quit flag is atomic and only records the request; whoever polls quitRequested() has to
 * act on it.
 */
#include "backends/system/desktop_system.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/log.hpp"

extern char** environ;

namespace kest::backends {
namespace {

// The scheme of an absolute address, lower-cased; empty when there is none.
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        bool fits = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        if (!fits) return {};
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

std::mt19937_64 seededEngine() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
}

// The browser launcher is not waited for, but it must still be reaped.
void reapLater(pid_t child) {
    // The thread captures only the process id, so it may outlive the DesktopSystem that started
    // it.
    std::thread([child] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    }).detach();
}

}  // namespace

DesktopSystem::DesktopSystem(Paths paths, std::string version, std::vector<std::string> browser)
    : paths_(std::move(paths)), version_(std::move(version)), browser_(std::move(browser)), random_(seededEngine()) {}

bool DesktopSystem::openUrl(const std::string& url) {
    // Addresses come from servers; other schemes would open local files or run URL handlers.
    std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https") {
        logLine("system: not opening an address of scheme \"" + scheme + "\"; only http and https are opened");
        return false;
    }
    if (browser_.empty()) {
        logError("system: no program is set up to open addresses");
        return false;
    }
    // The pointers lead into browser_ and the local copy of the address, which both outlive the
    // spawn call. Each word is one argument and no shell is involved, so "&" or "?" in an address
    // has no special meaning.
    std::vector<char*> argv;
    for (auto& word : browser_) argv.push_back(word.data());
    std::string address = url;
    argv.push_back(address.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // The error comes back as the return value, not through errno. Success means the launcher
    // started, not that a page opened.
    int error = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        logError("system: cannot start " + browser_.front() + ": " + std::strerror(error));
        return false;
    }
    reapLater(child);
    return true;
}

void DesktopSystem::quit() { quitRequested_ = true; }

bool DesktopSystem::quitRequested() const { return quitRequested_; }

std::string DesktopSystem::version() const { return version_; }

int DesktopSystem::randomInt(int minInclusive, int maxExclusive) {
    // An empty or reversed range yields its lower bound and leaves the engine untouched.
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the minus one: (0, 6) draws from 0 to 5.
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(random_);
}

double DesktopSystem::randomUnit() {
    // 53 random bits scaled by 2^-53: never 1.0, unlike generate_canonical can be.
    return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}

std::string DesktopSystem::newGuid() {
    unsigned char bytes[16];
    for (int half = 0; half < 2; ++half) {
        auto bits = random_();
        for (int i = 0; i < 8; ++i) bytes[half * 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    // Only the top bits are replaced: 0xff becomes 0x4f here and 0xbf in byte 8, so the third
    // group starts with 4 and the fourth with 8, 9, a or b.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        // Dashes before these bytes give the usual groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0f];
    }
    return text;
}

std::filesystem::path DesktopSystem::shippedDataPath() const { return paths_.shipped; }

std::filesystem::path DesktopSystem::writableDataPath() const { return paths_.writable; }

}  // namespace kest::backends
